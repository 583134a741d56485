// The Modbus RTU CRC-16 (reflected polynomial 0xA001, initial value 0xFFFF, no final XOR).
#pragma once

#include <cstdint>

// The CRC of length bytes. Its low byte goes on the wire first.
uint16_t ModbusCrc16(const uint8_t* bytes, int length);

