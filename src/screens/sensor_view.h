// Sensor diagnostics: the raw readings of the monitor's measuring bench from the SensorData block
// of the DeviceImage, unrounded to fixed decimal places with their units. Enter reads a fresh
// block from the monitor.
//
// Each reading line is cleared to the window's inside edge and cut there, so a value of any size
// (NaN, infinite, 1e38) never runs over the frame or leaves the end of an older text behind.
#pragma once

// The Diagnostics menu's Sensors command. Escape, or a failed read (after the link's error
// notice), closes the window and queues "d" so that the Diagnostics pull-down opens again.
void SensorsCommand();
