#pragma once
// The Configure button of a standard editor port whose protocol is Modbus
// Master or Modbus Slave: TModbusCfgForm on the port's block.

#include <cstdint>

#include "common/prompter.h"
#include "model/standard_image.h"

class QWidget;

enum class ModbusConfigure { NotModbus, Accepted, Cancelled };

// Opens the dialog modally when port `port` (0 or 1) has protocol index 6 or 7;
// NotModbus (nothing opened) for any other protocol. On Ok the record, the
// DataMappingSetup and the port flags go back into the working block and
// block offset 6 takes the record's code (1040 RTU, 1041 ASCII).
ModbusConfigure configureModbusPort(sv::StandardConfig& config, int port, std::uint16_t kind,
                                    sv::Prompter& prompter, QWidget* parent);
