#pragma once
// Default parameter records. Every place that needs a fresh record uses these.

#include "bytes.h"

namespace sv {

// Each writes the record's defaults into `record` (at least the record's size);
// bytes the record does not name are left as they are.
void defaultModbusParams(Bytes record, bool slave);
void defaultDf1Params(Bytes record);
void defaultModbusTcpParams(Bytes record, bool client);
void defaultDeviceNetSlaveParams(Bytes record);
void defaultProfibusSlaveParams(Bytes record);
void defaultProfibusProxyParams(Bytes record);
// Modbus and Modbus TCP DataMappingSetup: slave id 1, input 1000, output 2000.
void defaultMappingSetup(Bytes mapping);
// DF1 DataMappingSetup: slave id 1, input element 1000, output element 2000, files 0.
void defaultDf1MappingSetup(Bytes mapping);

} // namespace sv
