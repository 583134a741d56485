// The device commands: they make the monitor do something rather than change its setup. Zone
// Hold, Release Hold and the service mode write the StatusBlock, with its mode, state or active
// zone changed in the image first, to a command register; Set clock writes the PC's date and
// time; Ack Alarm writes one zone record with its alarm cleared. Each ends with a one-line
// notice, and all but Set clock with a redraw of the status overview. A failed transfer ends the
// command after its own error notice; the image keeps what was changed before the write. None
// reopens a menu. The steps are those of link/device_command_steps.h, which kvtctl runs too.
#pragma once

// KVT menu: a zone chosen on the zone table is held (mode HOLDING, that active zone).
void ZoneHoldCommand();
// KVT menu: back to scanning, the status block as last read or edited with only its mode changed.
void ReleaseHoldCommand();
// Diagnostics menu: service mode (mode SERVICE, state IDLE).
void EnterServiceCommand();
// Diagnostics menu: out of service mode (mode SCANNING, state PURGING).
void ReleaseServiceCommand();
// KVT menu: the monitor's clock set to the PC's date and time.
void SetClockCommand();
// KVT menu: the zones read from the monitor, then the alarm of a chosen zone acknowledged; a zone
// without an alarm ends the command without a word.
void AckAlarmCommand();
