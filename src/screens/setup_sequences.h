// Get Setup and Send Setup: the whole setup between the program and the monitor, block after
// block in a small progress window that ticks each one off. The first failing block ends the
// sequence (after its link error notice); the window stays 2 s more and closes.
#pragma once

// Reads every block of the monitor into the DeviceImage (status, system, zones, calibration,
// fault log, sensors, alarm log) and redraws the status overview, also after a failure. The
// "Get Setup" command and the poll of start-up.
void GetSetup();
// Writes the system parameters, the calibration table and the zones of the image to the monitor,
// then queues the key "k" so that the KVT pull-down opens again. The "Send Setup" command. When
// one of the three blocks is not known (neither read, nor opened from a file, nor changed in a
// form: the built-in defaults), it first asks whether to send anyway, "NO" selected; NO sends
// nothing.
void SendSetup();
