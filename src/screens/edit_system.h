// Edit System: the SystemParams of the DeviceImage edited in place on the status overview, a
// form of the thirteen system labels laid over the overview's own, and on leaving the offer to
// send the changed block to the monitor.
#pragma once

// The Edit menu's System command. Edits stay in the image whether or not they are sent; the
// Edit menu opens again afterwards.
void EditSystemCommand();
