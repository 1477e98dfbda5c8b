// Tab walks every dialog and window as it is laid out: top to bottom and left
// to right, the contents of a group box together before the next control, a
// radio group entered at its checked item, Ok and Cancel last, and a read-only
// field never the first stop.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/dir_form.h"
#include "app/dir_sel_form.h"
#include "app/info_form.h"
#include "app/sel_proj_form.h"
#include "automap/am_device_config_form.h"
#include "automap/am_module_config_form.h"
#include "automap/automap_config_form.h"
#include "bridge/edit_profi_bridge_config_form.h"
#include "datamap/standard_listing.h"
#include "fake_host.h"
#include "modal_helpers.h"
#include "model/project_file.h"
#include "model/protocols.h"
#include "profibus/get_gsd_file_form.h"
#include "profibus/gsd_module_config_form.h"
#include "profibus/prbus_prm_data_form.h"
#include "profibus/prbus_prm_data_string_edit_form.h"
#include "profibus/prbus_prm_data_value_edit_form.h"
#include "profibus/profi_module_form.h"
#include "profibus/profibus_proxy_cfg_form.h"
#include "profibus/profibus_slave_cfg_form.h"
#include "rf/am_device_select_form.h"
#include "rf/cfg_unit_form.h"
#include "rf/edit_nw_config_form.h"
#include "rf/radio_forms.h"
#include "rf_builder.h"
#include "rf_units.h"
#include "standard/devicenet_slave_cfg_form.h"
#include "standard/df1_cfg_form.h"
#include "standard/edit_sv_config_form.h"
#include "standard/mb_size_form.h"
#include "standard/mb_slave_routing_form.h"
#include "standard/modbus_cfg_form.h"
#include "standard/modbus_tcp_cfg_form.h"
#include "standard/tcp_routing_form.h"
#include "standard/view_datamap_form.h"

using sv::test::FakeHost;

namespace {

// Short names for the project kinds the rows pass to the forms; several forms are checked once
// under DE and once under Network.
constexpr std::uint16_t DE = sv::ProjectKind::StandardDE;
constexpr std::uint16_t DP = sv::ProjectKind::StandardDP;
constexpr std::uint16_t Network = sv::ProjectKind::RfNetwork;

// A modular slave with a parameter of each editor (a text list and a value).
constexpr char Gsd[] = R"(#Profibus_DP
GSD_Revision=1
Model_Name="Tab Test"
Ident_Number=0x1234
Protocol_Ident=0
Station_Type=0
9.6_supp=1
Modular_Station=1
Max_Module=4
Max_Input_Len=16
Max_Output_Len=16
Max_Data_Len=32
PrmText=1
Text(0)="Off"
Text(1)="On"
EndPrmText
ExtUserPrmData=1 "Mode"
BitArea(0-1) 1 0-1
Prm_Text_Ref=1
EndExtUserPrmData
ExtUserPrmData=2 "Filter"
Unsigned8 10 0-100
EndExtUserPrmData
User_Prm_Data_Len=2
User_Prm_Data=0x01,0x0A
Ext_User_Prm_Data_Ref(0)=1
Ext_User_Prm_Data_Ref(1)=2
Module="8 DI" 0x17
EndModule
)";

// What a window is made with; rows pick what they need.
struct Makings {
    // Supplies the prompt and file-dialog services the forms are built with.
    FakeHost host;
    // SV_TEST_TMP when it is set, otherwise the system temp directory; the GSD file is written
    // here.
    QString gsdDir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
    std::unique_ptr<TGetGSDFileForm> gsdWindow; // owns the file the parameter dialogs show
    // Handed to the parameter edit forms as the value they edit; starts at 0.
    std::int32_t value = 0;

    // Writes Gsd to tab_order.gsd, queues that path as the answer to the next file dialog and
    // builds the GSD window for a proxy record with address 5; any failure stops the whole run
    // through qFatal instead of failing one row.
    std::unique_ptr<TGetGSDFileForm> openGsd()
    {
        const QString path = gsdDir + "/tab_order.gsd";
        QFile f(path);
        // The const char* overload of write stops at the terminating null, so the file holds only
        // the text.
        if (!f.open(QIODevice::WriteOnly) || f.write(Gsd) < 0)
            qFatal("cannot write %s", qPrintable(path));
        f.close();
        // The fake dialog service hands this path back when the form asks for a file.
        host.dialogs.next = std::filesystem::path(path.toStdString());
        sv::ProxyRecord record{};
        record[sv::ProxyOff::Address] = 5;
        auto form = std::make_unique<TGetGSDFileForm>(host.prompts, host.dialogs, gsdDir, sv::PortDescriptor{},
                                                      sv::MapDevice{}, record);
        // A Tag() other than 1 is treated as a window that did not open, and is fatal.
        if (form->Tag() != 1)
            qFatal("the GSD window did not open");
        return form;
    }
    // Each call opens a new window and replaces gsdWindow, destroying the previous one, so a
    // reference returned by an earlier call must not be used after another call.
    const sv::GsdDescription& gsd()
    {
        gsdWindow = openGsd();
        return gsdWindow->selection().gsd();
    }
    // Linear search of the parsed parameter definitions by number; it calls gsd() once, so
    // gsdWindow afterwards holds the window the definition comes from.
    const sv::GsdPrmDef& prm(int number)
    {
        for (const sv::GsdPrmDef& d : gsd().prmDefs)
            if (d.number == number)
                return d;
        qFatal("no parameter %d", number);
    }
};

using Maker = std::function<std::unique_ptr<QWidget>(Makings&)>;

// A fresh StandardConfig with port 0 reset to the given protocol and read back as Modbus port
// data, so each row starts from that protocol's defaults; kind defaults to DE.
std::unique_ptr<QWidget> modbus(Makings& m, sv::ProtocolIndex protocol, bool slave, std::uint16_t kind = DE)
{
    sv::StandardConfig cfg;
    cfg.ResetPort(0, protocol);
    return std::make_unique<TModbusCfgForm>(sv::ReadModbusPort(cfg.ports[0]), kind, slave, m.host.prompts);
}

// Same as modbus but read as DF1 port data; TAbDf1CfgForm takes kind and slave before the port.
std::unique_ptr<QWidget> df1(Makings& m, sv::ProtocolIndex protocol, bool slave, std::uint16_t kind = DE)
{
    sv::StandardConfig cfg;
    cfg.ResetPort(0, protocol);
    return std::make_unique<TAbDf1CfgForm>(kind, slave, sv::ReadDf1Port(cfg.ports[0]), m.host.prompts);
}

// A device named Master with one holding-register module named Levels, so the device and module
// forms have an entry to show.
sv::MapDevice deviceWithModule(std::uint16_t code)
{
    sv::MapDevice d = sv::NewMapDevice({0, code, "Master"});
    sv::MapModule in;
    sv::CollectModbusModule(in, DE, {"Levels", false, sv::ModbusDataType::HoldingRegister, 1, 0, 10, 1});
    d.modules = {in};
    return d;
}

// Three Modbus RTU units at addresses 1, 2 and 5, with unit 2 also passed to control(), for the
// node-choice form to list.
sv::RfNetwork rfNetwork()
{
    sv::test::RfBuilder b;
    b.unit(1, sv::ProductCode::ModbusRtu, "Base", 1);
    b.control(b.unit(2, sv::ProductCode::ModbusRtu, "Control", 1));
    b.unit(5, sv::ProductCode::ModbusRtu, "Pump Station", 0);
    return b.net;
}

// The control whose place a stop stands for: a radio item its group, a
// control inside a group box the outermost box (its contents go together).
QWidget* unitOf(QWidget* w, QWidget* window)
{
    // Starts at the stop itself and climbs to the window, keeping the last group box met, so the
    // outermost box wins: an edit in box B inside box A maps to A. Only QGroupBox ancestors count;
    // a stop with none is its own unit.
    QWidget* unit = w;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QGroupBox*>(p))
            unit = p;
    return unit;
}

// The widget's rectangle in window coordinates, so widgets under different parents can be
// compared.
QRect placeOf(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// True when `b` stands before `a` on the screen: left of it in the same row
// band, or above it in the same column (or above and left). A control above
// and right of another is the next column and may follow it.
bool standsBefore(const QRect& b, const QRect& a)
{
    constexpr int slack = 4; // frames of neighbouring boxes overlap by a pixel or two
    // Same band means the vertical extents overlap by more than the slack on each side; b spanning
    // 10 to 30 and a spanning 12 to 32 qualify, since 10 < 28 and 12 < 26.
    const bool sameBand = b.top() < a.bottom() - slack && a.top() < b.bottom() - slack;
    // Within one band only horizontal order counts: b is before a when its right edge is at most 4
    // pixels past a's left edge.
    if (sameBand)
        return b.right() <= a.left() + slack;
    // Otherwise b must end above a, within the slack, and start left of a's right edge; b at x 300
    // above an a spanning x 0 to 100 is a further column and is not before it.
    const bool above = b.bottom() <= a.top() + slack;
    return above && b.left() < a.right() - slack;
}

QString nameOf(QWidget* w)
{
    // The object name when one is set; otherwise the class name and, for a button, its text in
    // quotes (empty quotes for other widgets), so failure messages still tell stops apart.
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString("%1 \"%2\"").arg(w->metaObject()->className(),
                                        qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                                          : QString());
    return name;
}

// The Tab stops of `window` in the order Tab visits them, from its first one.
QList<QWidget*> tabStops(QWidget* window)
{
    // Walks the focus chain from the window until it comes back to the window; the guard ends the
    // walk after 2000 steps if the chain never closes.
    QList<QWidget*> stops;
    QWidget* w = window->nextInFocusChain();
    // Only widgets of this top-level window that are visible, enabled and take Tab focus count; a
    // widget with a focus proxy is skipped, since focus set on it goes to the proxy.
    for (int guard = 0; w && w != window && guard < 2000; ++guard, w = w->nextInFocusChain())
        if (w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            stops << w;
    return stops;
}

} // namespace

class TabOrderTest : public QObject {
    Q_OBJECT

    sv::test::ModalWatchdog watchdog_{5000};

private slots:
    // The watchdog is started before and stopped after every row.
    void init() { watchdog_.start(); }
    void cleanup() { watchdog_.stop(); }

    // One row per dialog or window; each Maker builds a fresh widget from a fresh Makings, so no
    // row sees another's state.
    void tabFollowsTheLayout_data()
    {
        QTest::addColumn<Maker>("make");
        auto row = [](const char* name, Maker make) { QTest::newRow(name) << make; };
        using P = sv::ProtocolIndex;
        row("Modbus master", [](Makings& m) { return modbus(m, P::ModbusMaster, false); });
        row("Modbus slave", [](Makings& m) { return modbus(m, P::ModbusSlave, true); });
        row("DF1 master", [](Makings& m) { return df1(m, P::Df1Master, false); });
        row("DF1 slave", [](Makings& m) { return df1(m, P::Df1Slave, true); });
        // The same forms again under the Network kind, each checked as a layout of its own.
        row("Modbus master, RF", [](Makings& m) { return modbus(m, P::ModbusMaster, false, Network); });
        row("Modbus slave, RF", [](Makings& m) { return modbus(m, P::ModbusSlave, true, Network); });
        row("DF1 master, RF", [](Makings& m) { return df1(m, P::Df1Master, false, Network); });
        row("DF1 slave, RF", [](Makings& m) { return df1(m, P::Df1Slave, true, Network); });
        row("DeviceNet slave, RF", [](Makings& m) {
            return std::make_unique<TDeviceNetSlaveCfgForm>(Network, sv::DeviceNetSlavePortData{}, m.host.prompts);
        });
        row("Modbus TCP client, RF", [](Makings& m) {
            sv::ModbusTcpPortData port;
            port.record[sv::TcpOff::Client] = 1;
            return std::make_unique<TModbusTCPCfgForm>(Network, port, m.host.prompts);
        });
        row("Profibus slave, RF", [](Makings& m) {
            return std::make_unique<TProfibusSlaveCfgForm>(Network, sv::ProfibusSlavePortData{}, m.host.prompts);
        });
        row("DeviceNet slave", [](Makings& m) {
            return std::make_unique<TDeviceNetSlaveCfgForm>(DE, sv::DeviceNetSlavePortData{}, m.host.prompts);
        });
        row("Modbus TCP client", [](Makings& m) {
            sv::ModbusTcpPortData port;
            port.record[sv::TcpOff::Client] = 1;
            return std::make_unique<TModbusTCPCfgForm>(DE, port, m.host.prompts);
        });
        row("Modbus TCP server", [](Makings& m) {
            return std::make_unique<TModbusTCPCfgForm>(DE, sv::ModbusTcpPortData{}, m.host.prompts);
        });
        row("Profibus slave", [](Makings& m) {
            return std::make_unique<TProfibusSlaveCfgForm>(DP, sv::ProfibusSlavePortData{}, m.host.prompts);
        });
        row("Profibus proxy", [](Makings& m) {
            return std::make_unique<TProfibusProxyCfgForm>(DP, sv::ProfibusProxyPortData{}, m.host.prompts,
                                                           m.host.dialogs, m.gsdDir);
        });
        // Reuses openGsd, so this row also depends on the GSD file being written.
        row("GSD window", [](Makings& m) { return m.openGsd(); });
        row("GSD module choice", [](Makings& m) {
            return std::make_unique<TGSDModuleConfigForm>(m.gsd(), sv::SelectionLimits{244, 244, 4, 16, 16, 32, 1},
                                                          m.host.prompts);
        });
        // Opens the GSD window for its module selection, which supplies the description, device
        // and blocks this form edits.
        row("parameter data", [](Makings& m) {
            m.gsd();
            const sv::ModuleSelection& s = m.gsdWindow->selection();
            return std::make_unique<TPrBusPrmDataForm>(s.gsd(), s.device(), s.blocks(), m.host.prompts);
        });
        row("parameter text", [](Makings& m) {
            // prm(1) opens the GSD window, so gsdWindow is set when the next line reads it;
            // parameter 1 goes to the text editor.
            const sv::GsdPrmDef def = m.prm(1);
            return std::make_unique<TPrBusPrmDataStringEditForm>(m.gsdWindow->selection().gsd(), def, m.value,
                                                                 m.host.prompts);
        });
        row("parameter value", [](Makings& m) {
            // Parameter 2 goes to the value editor, with m.value as the value it edits.
            return std::make_unique<TPrBusPrmDataValueEditForm>(m.prm(2), m.value, m.host.prompts);
        });
        row("Profibus module choice", [](Makings&) {
            return std::make_unique<TProfiModuleForm>(deviceWithModule(sv::ProductCode::ModbusRtu));
        });
        row("data map listing", [](Makings& m) {
            return std::make_unique<TViewSEDataMapForm>(sv::MakeListingSource(sv::StandardConfig{}, "plant.prj"),
                                                        TViewSEDataMapForm::Mode::Display, sv::Brand::SondreVale,
                                                        m.host.prompts);
        });
        row("serial routing list", [](Makings& m) {
            return std::make_unique<TMBSlaveRoutingTableForm>(32, sv::SerialRoutingTable{}, m.host.prompts);
        });
        row("serial routing entry", [](Makings& m) {
            return std::make_unique<TRoutDataForm>(sv::NewSerialRoute(), sv::IdOccupancy{}, m.host.prompts);
        });
        row("IP routing list", [](Makings& m) {
            return std::make_unique<TMBSlaveTCPRoutingTableForm>(DE, 32, sv::TcpRoutingTable{}, m.host.prompts);
        });
        row("IP routing entry", [](Makings& m) {
            return std::make_unique<TTCPRoutDataForm>(Network, sv::NewTcpRoute(), sv::IdOccupancy{}, m.host.prompts);
        });
        row("data map", [](Makings& m) {
            return std::make_unique<TAutoMapConfigForm>(
                sv::StandardAutoMapSetup(DE, sv::PortSummary{0, 1, sv::ProductCode::ModbusRtu, "Modbus Master"}),
                sv::DeviceList{}, m.host.prompts);
        });
        row("Modbus device", [](Makings& m) {
            return std::make_unique<TAMMbDeviceConfigForm>(DE, deviceWithModule(sv::ProductCode::ModbusRtu),
                                                           m.host.prompts);
        });
        row("DF1 device", [](Makings& m) {
            return std::make_unique<TAMDf1DeviceConfigForm>(DE, deviceWithModule(sv::ProductCode::Df1),
                                                            m.host.prompts);
        });
        row("Modbus module", [](Makings& m) {
            return std::make_unique<TAMModbusModuleConfigForm>(DE, sv::NewMapModule(), m.host.prompts);
        });
        row("DF1 module", [](Makings& m) {
            return std::make_unique<TAMDf1ModuleConfigForm>(DE, sv::NewMapModule(), m.host.prompts);
        });
        row("Modbus device, RF", [](Makings& m) {
            return std::make_unique<TAMMbDeviceConfigForm>(Network, deviceWithModule(sv::ProductCode::ModbusRtu),
                                                           m.host.prompts);
        });
        row("Modbus module, RF", [](Makings& m) {
            return std::make_unique<TAMModbusModuleConfigForm>(Network, sv::NewMapModule(), m.host.prompts);
        });
        row("DF1 module, RF", [](Makings& m) {
            return std::make_unique<TAMDf1ModuleConfigForm>(Network, sv::NewMapModule(), m.host.prompts);
        });
        row("register count", [](Makings& m) { return std::make_unique<TAutoMapMBSizeForm>(100, m.host.prompts); });
        row("data node choice", [](Makings& m) {
            return std::make_unique<TAMDeviceSelectForm>(rfNetwork(), m.host.prompts);
        });
        row("RF unit", [](Makings& m) {
            std::bitset<256> used;
            // Address 1 is marked used while the unit itself is at address 7.
            used.set(1);
            return std::make_unique<TCfgUnitForm>(
                m.host, Network,
                sv::test::unitInput({.address = 7, .protocol = sv::ProductCode::ModbusRtu, .modbusSlave = true}),
                sv::ProductCode::Wit2410, used);
        });
        row("WIT2410 base radio", [](Makings& m) {
            return std::make_unique<TWit2410BaseCfgForm>(Network, sv::RadioAddressMap{}, sv::RadioRecord{},
                                                         m.host.prompts);
        });
        row("WIT2410 remote radio", [](Makings& m) {
            return std::make_unique<TWit2410RemoteCfgForm>(Network, sv::RadioAddressMap{}, sv::RadioRecord{},
                                                           m.host.prompts);
        });
        row("AC5124C base radio", [](Makings& m) {
            return std::make_unique<TAC5124CBaseCfgForm>(Network, sv::RadioAddressMap{}, sv::RadioRecord{},
                                                         m.host.prompts);
        });
        row("AC5124C remote radio", [](Makings& m) {
            return std::make_unique<TAC5124CRemoteCfgForm>(Network, sv::RadioAddressMap{}, sv::RadioRecord{},
                                                           m.host.prompts);
        });
        row("unit information", [](Makings&) { return std::make_unique<TInfoForm>(); });
        row("directory options", [](Makings& m) {
            return std::make_unique<TDirForm1>(sv::DirTexts{"/p", "/g", "/e"}, "/base", m.host.prompts);
        });
        row("directory choice", [](Makings& m) {
            return std::make_unique<TDirSelForm>("Select Project Directory", m.host.prompts);
        });
        row("project kind", [](Makings&) { return std::make_unique<TSelProjForm>(1); });
        // The project windows take the whole host rather than only its prompt service; the three
        // kinds give three layouts of the same form.
        row("standard project window", [](Makings& m) { return std::make_unique<TEditSVConfigForm>(DE, m.host); });
        row("DP project window", [](Makings& m) { return std::make_unique<TEditSVConfigForm>(DP, m.host); });
        row("EP project window",
            [](Makings& m) { return std::make_unique<TEditSVConfigForm>(sv::ProjectKind::StandardEP, m.host); });
        row("RF network window", [](Makings& m) { return std::make_unique<TEditNWConfigForm>(m.host); });
        row("bridge window", [](Makings& m) { return std::make_unique<TEditProfiBridgeConfigForm>(m.host); });
    }

    // Shows one row's window and checks its Tab order against its layout; every failure message
    // carries the walked order.
    void tabFollowsTheLayout()
    {
        QFETCH(Maker, make);
        Makings makings;
        std::unique_ptr<QWidget> window = make(makings);
        // Off, so that closing the window cannot delete it while the unique_ptr still owns it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // Visibility and geometry are only final once the window is exposed, and tabStops and
        // placeOf rely on both.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* w = window.get();
        // With SV_TAB_SHOTS set, a screenshot is saved under the row's tag and the order is
        // printed.
        if (qEnvironmentVariableIsSet("SV_TAB_SHOTS"))
            sv::test::saveShot(*w, QString("tab_") + QTest::currentDataTag());

        const QList<QWidget*> stops = tabStops(w);
        // A window without any Tab stop fails rather than passing every later check vacuously.
        QVERIFY(!stops.isEmpty());
        QStringList walked;
        for (QWidget* s : stops)
            walked << nameOf(s);
        const QString where = "tab order: " + walked.join(", ");
        if (qEnvironmentVariableIsSet("SV_TAB_SHOTS"))
            qDebug("%s", qPrintable(where));

        // A read-only field is not where the keyboard starts.
        if (auto* edit = qobject_cast<QLineEdit*>(stops.front()))
            QVERIFY2(!edit->isReadOnly(), qPrintable(where));

        // A radio group is one stop, at its checked item.
        QList<QWidget*> radioGroups;
        // Radio buttons are grouped by parent widget; a second stop on a radio with the same
        // parent fails.
        for (QWidget* s : stops)
            if (qobject_cast<QRadioButton*>(s)) {
                QVERIFY2(!radioGroups.contains(s->parentWidget()), qPrintable(nameOf(s) + "; " + where));
                radioGroups << s->parentWidget();
            }
        // An unchecked radio stop is allowed only when no radio among its parent's direct children
        // is checked: with Off checked, a stop on an unchecked On fails and names Off.
        for (QWidget* s : stops)
            if (auto* r = qobject_cast<QRadioButton*>(s); r && !r->isChecked())
                for (QRadioButton* other : r->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                    QVERIFY2(!other->isChecked(), qPrintable(nameOf(r) + " instead of " + nameOf(other)));

        // Ok and Cancel close the walk; only buttons of their row (Default) may follow them.
        auto closing = [](QWidget* s) {
            // OkButton matches in any case, so OKButton also closes the walk; CancelButton must
            // match exactly.
            return s->objectName().compare("OkButton", Qt::CaseInsensitive) == 0 ||
                   s->objectName() == "CancelButton";
        };
        // Index of the first Ok or Cancel stop; when there is none it stays at size() and the next
        // loop does nothing.
        qsizetype firstClosing = stops.size();
        for (qsizetype i = 0; i < stops.size() && firstClosing == stops.size(); ++i)
            if (closing(stops[i]))
                firstClosing = i;
        // After the first closing stop only other closing stops may come, or push buttons whose
        // vertical extent overlaps it, that is buttons on its row.
        for (qsizetype i = firstClosing + 1; i < stops.size(); ++i) {
            const QRect row = placeOf(stops[firstClosing], w), here = placeOf(stops[i], w);
            QVERIFY2(closing(stops[i]) || (qobject_cast<QPushButton*>(stops[i]) && here.top() < row.bottom() &&
                                           row.top() < here.bottom()),
                     qPrintable(nameOf(stops[i]) + " after Ok or Cancel; " + where));
        }

        // The stops in visual order; a group box is one unit, entered once and
        // walked in visual order inside. Ok and Cancel are last wherever they
        // stand (a column of them beside a list is still the end of the walk).
        QList<QWidget*> units;
        // Consecutive stops of one unit collapse into one entry; a unit that turns up again after
        // another unit was entered fails as entered twice.
        for (QWidget* s : stops) {
            QWidget* u = unitOf(s, w);
            if (units.isEmpty() || units.back() != u) {
                QVERIFY2(!units.contains(u), qPrintable(nameOf(u) + " entered twice; " + where));
                units << u;
            }
        }
        // No later unit may stand before an earlier one, except that a closing unit may follow
        // anything; two closing units are still checked against each other. closing() looks at the
        // unit's own name, so Ok or Cancel inside a group box is checked like any other control.
        for (qsizetype i = 0; i < units.size(); ++i)
            for (qsizetype j = i + 1; j < units.size(); ++j)
                if (!closing(units[j]) || closing(units[i]))
                    QVERIFY2(!standsBefore(placeOf(units[j], w), placeOf(units[i], w)),
                             qPrintable(nameOf(units[j]) + " after " + nameOf(units[i]) + "; " + where));
        // Inside a unit the same rule holds for its stops; only stops sharing a group box are
        // compared, since a stop outside any box is its own unit.
        for (qsizetype i = 0; i < stops.size(); ++i)
            for (qsizetype j = i + 1; j < stops.size(); ++j)
                if (unitOf(stops[i], w) == unitOf(stops[j], w))
                    QVERIFY2(!standsBefore(placeOf(stops[j], w), placeOf(stops[i], w)),
                             qPrintable(nameOf(stops[j]) + " after " + nameOf(stops[i]) + "; " + where));
    }
};

// Creates the application object and runs every row of TabOrderTest.
QTEST_MAIN(TabOrderTest)
#include "tab_order_test.moc"
