// Edit Calibration: the calibration entry of the start-up gas (NH3) in a small pop-up window,
// its factor editable, and on leaving the offer to send the whole CalTable to the monitor.
#pragma once

// The Edit menu's Calibration command. A new factor stays in the image whether or not it is
// sent; the Edit menu opens again afterwards.
void EditCalibrationCommand();
