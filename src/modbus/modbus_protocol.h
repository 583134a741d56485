// Folder modbus/: the protocol of the link, below model/, link/ and sim/.
//
// The monitor's Modbus RTU dialect: its function codes, the layout and sizes of its frames, the
// exception response and the CRC. The link (the master), the simulated monitor (the slave), the
// fuzz harnesses and the tests build and check their frames with these.
//
//   read request    node, 3, register (high, low), length in bytes (high, low), CRC      8 bytes
//   read response   node, 3, byte count (the length's low byte), the block, CRC          length + 5
//   write request   node, 16, register, length, byte count (always 0), the block, CRC    length + 9
//   write response  node, 16, register, length, CRC: the request's first six bytes       8 bytes
//   exception       node, function + 0x80, exception code, CRC                           5 bytes
//
// The CRC is CRC-16 with the reflected polynomial 0xA001, initial value 0xFFFF and no final XOR;
// its low byte goes on the wire first.
#pragma once

#include <cstdint>

inline constexpr uint8_t MODBUS_READ_BLOCK = 3;
inline constexpr uint8_t MODBUS_WRITE_BLOCK = 16;
// Set in the function code of an exception response.
inline constexpr uint8_t MODBUS_EXCEPTION_FLAG = 0x80;

// Exception codes.
inline constexpr uint8_t MODBUS_ILLEGAL_FUNCTION = 1;
inline constexpr uint8_t MODBUS_ILLEGAL_ADDRESS = 2;
inline constexpr uint8_t MODBUS_ILLEGAL_VALUE = 3;
inline constexpr uint8_t MODBUS_DEVICE_FAILURE = 4;

// The standard name of an exception code ("illegal data value"); null for a code without one.
const char* ModbusExceptionName(uint8_t code);

// Where the fields stand in a frame.
inline constexpr int MODBUS_NODE_AT = 0;
inline constexpr int MODBUS_FUNCTION_AT = 1;
inline constexpr int MODBUS_REGISTER_AT = 2;        // requests and the write response
inline constexpr int MODBUS_LENGTH_AT = 4;          // requests and the write response
inline constexpr int MODBUS_BYTE_COUNT_AT = 6;      // write request
inline constexpr int MODBUS_WRITE_DATA_AT = 7;      // write request
inline constexpr int MODBUS_READ_DATA_AT = 3;       // read response (after its byte count)
inline constexpr int MODBUS_EXCEPTION_CODE_AT = 2;  // exception response
inline constexpr int MODBUS_CRC_SIZE = 2;

inline constexpr int MODBUS_READ_REQUEST_SIZE = 8;
inline constexpr int MODBUS_WRITE_RESPONSE_SIZE = 8;
inline constexpr int MODBUS_EXCEPTION_SIZE = 5;
constexpr int ModbusWriteRequestSize(int length) { return MODBUS_WRITE_DATA_AT + length + 2; }
constexpr int ModbusReadResponseSize(int length) { return MODBUS_READ_DATA_AT + length + 2; }

// The CRC of length bytes.
uint16_t ModbusCrc16(const uint8_t* bytes, int length);
// Puts the CRC of the first covered bytes of frame after them.
void PutModbusCrc(uint8_t* frame, int covered);
// Whether the last two of the size bytes of frame are the CRC of the others; false for a frame
// of fewer than 4 bytes (node, function, CRC).
bool ModbusCrcRight(const uint8_t* frame, int size);
