// svcfg gsd from outside: the JSON that scripts read, the text form, the lint
// report and the exit codes, on small GSD files written here and on the corpus.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Result of one svcfg run: the exit code and the captured stdout and stderr. Besides a signal,
// code also stays -1 when fork or waitpid fails, and then out and err stay empty too.
struct Outcome {
    int code = -1; // -1: killed by a signal
    std::string out;
    std::string err;
};

// Each test gets a fresh folder of its own, made in SetUp and removed with everything in it in
// TearDown. GSD files, and the .stdout and .stderr captures of run, all live in this folder.
class SvcfgGsd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, which is why it gets a writable copy
        // through tmpl.data(). A null return means no folder was made, and the ASSERT then stops
        // the test before any file is written.
        std::string tmpl = (fs::temp_directory_path() / "svcfg-gsd-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // The error_code overload of remove_all reports failure through ec instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Writes the text unchanged in binary mode, so the Latin-1 bytes and bare newlines reach svcfg
    // exactly as given. An existing file of the same name is overwritten, which lets the refusal
    // loop reuse bad.gsd. The temporary stream is closed at the end of its statement, before the
    // path is returned.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    // Reads a whole file as raw bytes. A file that cannot be opened gives an empty string.
    std::string slurp(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Starts svcfg with execv rather than through a shell, so arguments pass unquoted and
    // unchanged. Stdin is /dev/null, so anything svcfg reads from stdin sees end of input at once.
    // Output goes to files that are read back after the child exits. args is taken by value
    // because argv needs non-const char pointers into those strings.
    Outcome run(std::vector<std::string> args) const
    {
        const std::string outPath = (dir_ / ".stdout").string();
        const std::string errPath = (dir_ / ".stderr").string();
        // execv needs argv[0] first and a terminating nullptr, which is pushed after the user
        // arguments.
        std::vector<char*> argv{const_cast<char*>(SVCFG_PATH)};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // In the child, a failed open or dup2 exits with 126 and a failed execv with 127.
            // _exit skips the stdio buffers and exit handlers copied from the test process.
            if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
                _exit(126);
            execv(SVCFG_PATH, argv.data());
            _exit(127);
        }
        Outcome r;
        int status = 0;
        // A failed fork, or a waitpid that does not return this child, returns the default
        // Outcome: code -1 and no output.
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return r;
        // Only a normal exit sets code. A child ended by a signal keeps -1.
        if (WIFEXITED(status))
            r.code = WEXITSTATUS(status);
        r.out = slurp(outPath);
        r.err = slurp(errPath);
        return r;
    }

    // In JSON mode, even refusals are expected to leave stderr empty and report their messages
    // inside the JSON. Parsing with exceptions off turns output that is not JSON into a discarded
    // value, so the comparisons that follow fail instead of throwing.
    json runJson(const std::string& file, int expectedCode) const
    {
        const Outcome r = run({"gsd", file, "--json"});
        EXPECT_EQ(r.code, expectedCode) << r.err;
        EXPECT_EQ(r.err, "");
        return json::parse(r.out, nullptr, false);
    }

    fs::path dir_;
};

// The DPV1 refusal message, expected twice in the JSON refusal case and once on stderr in the lint
// case.
const char* const Dpv1 = "Unable to process DPV1 Parameters";

// Latin-1 names, every kind of block, a comment before a type line and common
// constants without User_Prm_Data_Len.
const std::string Device = "#Profibus_DP\n"
                           "GSD_Revision = 2\n"
                           "Model_Name = \"Ger\xE4t\"\n"
                           "Ident_Number = 0x80DA\n"
                           "Protocol_Ident = 0\n"
                           "Station_Type = 0\n"
                           "9.6_supp = 1\n"
                           "12M_supp = 1\n"
                           "Modular_Station = 1\n"
                           "Max_Module = 8\n"
                           "Max_Input_Len = 32\n"
                           "Max_Output_Len = 16\n"
                           "Max_Data_Len = 48\n"
                           "Max_User_Prm_Data_Len = 10\n"
                           "Ext_User_Prm_Data_Const(0) = 0x0A, 0xFF\n"
                           "Ext_User_Prm_Data_Ref(1) = 2\n"
                           "PrmText = 1\n"
                           "Text(0) = \"Aus\"\n"
                           "Text(-1) = \"\xFC\"\n"
                           "EndPrmText\n"
                           "ExtUserPrmData = 2 \"Mode\"\n"
                           "; Unsigned16 0 0-9\n"
                           "Unsigned8 1 0-3\n"
                           "Prm_Text_Ref = 1\n"
                           "EndExtUserPrmData\n"
                           "ExtUserPrmData = 3 \"Bits\"\n"
                           "BitArea(4-6) 2 0,2\n"
                           "EndExtUserPrmData\n"
                           "Module = \"In 4\" 0x13\n"
                           "7\n"
                           "Ext_Module_Prm_Data_Len = 2\n"
                           "Ext_User_Prm_Data_Const(1) = 0x10\n"
                           "Ext_User_Prm_Data_Ref(1) = 3\n"
                           "EndModule\n"
                           "Module = \"Out 2\" 0x21\n"
                           "EndModule\n";

} // namespace

// Compares the complete JSON, so any added, missing or changed key fails. Worked numbers:
// Ident_Number 0x80DA is 32986, and baud_mask 1025 is 1 + 1024, the two bits that the text form
// prints as 9600 and 12000000. "In 4" has Ext_Module_Prm_Data_Len 2 with the constant 0x10 at
// offset 1, which gives "00 10". Its Ref(1) = 3 gives the refs entry [1, 3]. The Unsigned16 line
// after the ';' is not read, so "Mode" takes type 1 and the range 0-3 from the Unsigned8 line.
TEST_F(SvcfgGsd, JsonHoldsTheWholeDescription)
{
    const json j = runJson(write("dev.gsd", Device), 0);
    const json want = json::parse(R"({
      "ok": true,
      "messages": [],
      "description": {
        "model_name": "Gerät", "protocol_ident": 0, "station_type": 0, "gsd_revision": 2,
        "ident_number": 32986, "baud_mask": 1025, "modular_station": true, "max_modules": 8,
        "max_input_len": 32, "max_output_len": 16, "max_data_len": 48,
        "common_prm_len": 2, "common_prm_bytes": "0a ff", "common_prm_refs": [[1, 2]],
        "modules": [
          {"name": "In 4", "ref": 7, "cfg": "13", "prm": "00 10", "refs": [[1, 3]]},
          {"name": "Out 2", "ref": 0, "cfg": "21", "prm": "", "refs": []}
        ],
        "texts": [[1, 0, "Aus"], [1, -1, "ü"]],
        "prm_defs": [
          {"number": 2, "name": "Mode", "type": 1, "first_bit": 0, "last_bit": 0, "default": 1, "min": 0,
           "max": 3, "text_ref": 1},
          {"number": 3, "name": "Bits", "type": 8, "first_bit": 4, "last_bit": 6, "default": 2, "min": 0,
           "max": 0, "text_ref": -1}
        ]
      }
    })");
    // dump(2) prints the actual JSON indented, so a failure shows what differs.
    EXPECT_EQ(j, want) << j.dump(2);
    // The second module's reference line is its first block line: revision 2 without a number.
}

// Each refusal is run twice: once with --json, where the messages come back in an array with exit
// code 1, and once in text form, where each message is printed on stderr followed by a newline.
TEST_F(SvcfgGsd, FailuresAndTheirExitCodes)
{
    struct Refusal {
        std::string text;
        std::vector<std::string> messages;
        bool description; // the second pass ran
    };
    // Inputs in order: no #Profibus_DP line, no Protocol_Ident, a master Station_Type, no Module,
    // User_Prm_Data_Len 200 (over 160), and DPV1_Slave. Only the DPV1 case also keeps a
    // description.
    const Refusal refusals[] = {
        {"Protocol_Ident = 0\n", {"Error in GSD File"}, false},
        {"#Profibus_DP\nStation_Type = 0\n", {"This file is not for a Profibus Protocol."}, false},
        {"#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 1\n",
         {"This GSD File is for a Profibus Master.\nThe Profibus Proxy requires a GSD File for a Profibus Slave."},
         false},
        {"#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\n", {"No Modules to load!"}, false},
        {"#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\nUser_Prm_Data_Len = 200\nModule = \"M\" 1\nEndModule\n",
         {"The User Parameter Data of this GSD File is longer than 160 bytes."},
         false},
        {"#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\nDPV1_Slave = 1\nModule = \"M\" 1\nEndModule\n"
         "DPV1_Data_Types = 1\n",
         {Dpv1, Dpv1},
         true},
    };
    for (const Refusal& f : refusals) {
        // Every case writes the same file name, so the first message labels which case failed.
        SCOPED_TRACE(f.messages.front());
        const std::string file = write("bad.gsd", f.text);
        const json j = runJson(file, 1);
        EXPECT_EQ(j["ok"], false);
        EXPECT_EQ(j["messages"], json(f.messages));
        EXPECT_EQ(j.contains("description"), f.description);

        const Outcome text = run({"gsd", file});
        EXPECT_EQ(text.code, 1);
        std::string err;
        for (const std::string& m : f.messages)
            err += m + "\n";
        EXPECT_EQ(text.err, err);
    }

    // For a file that does not exist, the JSON holds only ok and messages, with no description
    // key. With --lint the text form prints the message on stderr, while --lint with --json is
    // expected to exit with 2 rather than 1.
    const json missing = runJson((dir_ / "none.gsd").string(), 1);
    EXPECT_EQ(missing, json::parse(R"({"ok": false, "messages": ["Error Opening File"]})"));
    EXPECT_EQ(run({"gsd", "--lint", (dir_ / "none.gsd").string()}).err, "Error Opening File\n");
    EXPECT_EQ(run({"gsd", "--lint", "--json", (dir_ / "none.gsd").string()}).code, 2);
}

// In text form, the Latin-1 bytes come out as UTF-8 (C3 A4 for ä, C3 BC for ü), the ident number
// is printed in hex, and the baud mask is printed as rates.
TEST_F(SvcfgGsd, TextFormPrintsTheDescription)
{
    const Outcome r = run({"gsd", write("dev.gsd", Device)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Model name: Ger\xC3\xA4t\n", "Ident number: 0x80DA\n", "Baud rates: 9600 12000000",
                             "Common parameters (2 bytes): 0a ff\n", "\"In 4\" reference 7\n",
                             "parameters (2): 00 10\n", "list 1 value -1: \"\xC3\xBC\"\n", "BITAREA(4-6) default 2"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST_F(SvcfgGsd, LintNamesTheLinesOfDroppedModulesAndDefinitions)
{
    const std::string text = "#Profibus_DP\n"                                 // 1
                             "Protocol_Ident = 0\n"                           // 2
                             "Station_Type = 0\n"                             // 3
                             "Module = \"" + std::string(40, 'x') + "\" 1\n"  // 4 name too long
                             "EndModule\n"                                    // 5
                             "ExtUserPrmData = 1 \"Speed\"\n"                 // 6 type line indented
                             "  Unsigned8 0 0-3\n"                            // 7
                             "EndExtUserPrmData\n"                            // 8
                             "Module = \"Good\" 0x10\n"                       // 9
                             "EndModule\n"                                    // 10
                             "Module = \"Open\" 0x20\n";                      // 11 never closed
    const Outcome r = run({"gsd", "--lint", write("lint.gsd", text)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line : {"line 4: module dropped: ", "line 5: ", "line 6: definition dropped: ", "line 7: ",
                             "line 8: ", "line 11: Module block left open"})
        EXPECT_NE(("\n" + r.out).find(std::string("\n") + line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("line 9:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("line 10:"), std::string::npos) << r.out;
    // Each note ends with the line itself.
    EXPECT_NE(r.out.find(": Module = \"Open\" 0x20\n"), std::string::npos) << r.out;

    const Outcome refused = run({"gsd", "--lint", write("dpv1.gsd", text + "EndModule\nDPV1_Slave = 1\n")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, std::string(Dpv1) + "\n");
    EXPECT_NE(refused.out.find("line 13: DPV1"), std::string::npos) << refused.out;
}

// Runs only when the folder SV_GSD_CORPUS exists; SOURCES.md in it is not a GSD file. For every
// other file, stdout must be JSON, the exit code must be 0 exactly when ok is true, and messages
// must be empty exactly when the exit code is 0.
TEST_F(SvcfgGsd, EveryCorpusFileGivesJson)
{
    const fs::path corpus = SV_GSD_CORPUS;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no GSD corpus at " << corpus;
    for (const fs::directory_entry& e : fs::directory_iterator(corpus)) {
        if (e.path().filename() == "SOURCES.md")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        const Outcome r = run({"gsd", e.path().string(), "--json"});
        // With exceptions off, output that is not JSON becomes a discarded value, and the ASSERT
        // then prints that output.
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(r.code, j["ok"] == true ? 0 : 1);
        EXPECT_EQ(r.code == 0, j["messages"].empty());
        if (!j.contains("description"))
            continue;
        const json& d = j["description"];
        const std::string common = d["common_prm_bytes"];
        // Bytes are written as two hex digits with single spaces between them, so n bytes take 3n
        // - 1 characters. For example, "0a ff" has 5 characters, and (5 + 1) / 3 = 2.
        EXPECT_EQ(common.empty() ? 0 : (common.size() + 1) / 3, d["common_prm_len"].get<std::size_t>());
        for (const json& m : d["modules"])
            EXPECT_FALSE(m["cfg"].get<std::string>().empty());
    }
}

// --select: the proxy record and module list a GSD window gives for those Adds.
TEST_F(SvcfgGsd, SelectGivesTheProxyTelegramsAndModuleList)
{
    // The --select indexes count into the modules list, so "0,1,0" picks In 4, Out 2 and In 4
    // again. cfg joins each chosen module's bytes in order. prm is the common bytes followed by
    // each module's own bytes, and Out 2 has none. The lengths come to 4 + 4 = 8 input bytes and 2
    // output bytes. Rows give each module's start address: the second In 4 starts at I4, after the
    // first one's 4 bytes.
    const std::string file = write("dev.gsd", Device);
    const Outcome r = run({"gsd", file, "--select", "0,1,0", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json j = json::parse(r.out, nullptr, false);
    EXPECT_EQ(j["cfg"], "13 21 13");
    EXPECT_EQ(j["prm"], "0a ff 00 10 00 10"); // common bytes, then each module's
    EXPECT_EQ(j["input_len"], 8);
    EXPECT_EQ(j["output_len"], 2);
    EXPECT_EQ(j["ident_number"], 0x80DA);
    EXPECT_EQ(j["rows"], json::parse(R"([["In 4", "4 Bytes", "I0", "", ""], ["Out 2", "", "", "2 Bytes", "Q0"],
                                         ["In 4", "4 Bytes", "I4", "", ""]])"));

    // Text form with a single selected module prints its one configuration byte with the count.
    const Outcome text = run({"gsd", file, "--select", "1"});
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("Configuration (1 bytes): 21\n"), std::string::npos) << text.out;

    // Refusals name the index and print no result.
    const Outcome missing = run({"gsd", file, "--select", "0,5"});
    // Index 5 is beyond the two modules. In text form nothing at all reaches stdout, and the
    // refusal on stderr names the index.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Module 5 does not exist"), std::string::npos) << missing.err;

    // Each Out 2 adds 2 output bytes, so the ninth one makes 18, over Max_Output_Len 16. The
    // message names the module by its list index, 1. Unlike the text-form refusal above, JSON mode
    // still writes JSON, with ok false.
    const Outcome full = run({"gsd", file, "--select", "1,1,1,1,1,1,1,1,1", "--json"}); // 16 output bytes at most
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("Module 1 (\"Out 2\")"), std::string::npos) << full.err;
    EXPECT_EQ(json::parse(full.out, nullptr, false)["ok"], false);
}
