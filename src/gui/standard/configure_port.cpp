/*
 * Opens the Modbus dialog for a standard port, but only when that port's protocol is Modbus Master
 * or Modbus Slave. On Ok it stores the edited data in the port block and sets the block's protocol
 * word from the record's code. It reports whether a dialog was opened and how it ended.
 */
#include "standard/configure_port.h"

#include "model/modbus_rules.h"
#include "standard/modbus_cfg_form.h"

ModbusConfigure configureModbusPort(sv::StandardConfig& config, int port, std::uint16_t kind,
                                    sv::Prompter& prompter, QWidget* parent)
{
    // Any port other than 0 or 1 opens nothing and returns NotModbus.
    if (port < 0 || port > 1)
        return ModbusConfigure::NotModbus;
    const sv::ProtocolIndex index = config.protocolIndex(port);
    if (index != sv::ProtocolIndex::ModbusMaster && index != sv::ProtocolIndex::ModbusSlave)
        return ModbusConfigure::NotModbus;
    auto& block = config.ports[std::size_t(port)];
    // The slave flag is true for every Modbus index except Master, which after the check above
    // means Modbus Slave.
    TModbusCfgForm form(sv::ReadModbusPort(block), kind, index != sv::ProtocolIndex::ModbusMaster, prompter, parent);
    if (form.exec() != QDialog::Accepted)
        return ModbusConfigure::Cancelled;
    sv::WriteModbusPort(block, form.data());
    // The protocol word is rewritten because the dialog may switch between RTU and ASCII.
    sv::putLe16(block, sv::PortBlockOff::Protocol, sv::modbusCode(form.data()));
    return ModbusConfigure::Accepted;
}
