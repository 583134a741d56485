// Edit Zones: zones chosen one after another on the status overview's zone table and their
// settings changed in a pop-up window; on leaving, the offer to send all 16 zone records to the
// monitor. The zone chooser serves every command that acts on one zone.
#pragma once

// Lets the user pick a zone on the overview's zone table: the zone index 0–15, or −1 for Escape
// or a separator line. Every zone can be chosen, whatever zoneCount says.
int ChooseZone();

// The Edit menu's Zones command. Edits stay in the image whether or not they are sent; the Edit
// menu opens again afterwards.
void EditZonesCommand();
