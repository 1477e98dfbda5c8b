#include "project_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "common/format.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sv {

namespace {

// The temporary files that saves of this process are writing now. A name
// freed by its rename may be taken by the next save before the first one is
// done, so each save holds and drops one entry of its own.
std::mutex savingMutex;
std::multiset<std::filesystem::path> savingNow;

// ".NAME.savingN" with N decimal: a temporary file of a save of NAME.
bool isTempOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".saving";
    return entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// A save that was killed left its temporary file; no save of this process
// is writing it, so it is gone for good.
void removeStaleTemps(const std::filesystem::path& dir, const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        std::error_code statEc;
        if (isTempOf(p.filename().string(), name) && !savingNow.contains(p) && !it->is_directory(statEc))
            fs::remove(p, statEc);
    }
}

} // namespace

Result<std::vector<std::uint8_t>> readProjectFile(const std::filesystem::path& path)
{
    auto cannotOpen = [](std::string_view why) { return loadError("Unable to open project file", why); };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return cannotOpen("it is a folder"); // a folder opens as a stream on some systems and reads as an empty file
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path, ec))
            return cannotOpen("no such file");
        return cannotOpen(errno != 0 ? std::strerror(errno) : "it cannot be opened");
    }
    std::vector<std::uint8_t> out;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        out.insert(out.end(), buf, buf + in.gcount());
        if (out.size() > MaxProjectFileSize)
            break;
    }
    if (in.bad())
        return cannotOpen(sv::format("reading stopped after %zu bytes", out.size()));
    return out;
}

WriteFailure writeFileReplacing(const std::filesystem::path& path, CBytes data)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (fs::is_directory(path, ec))
        return WriteFailure::Replace;

    fs::path temp;
    std::FILE* f = nullptr;
    {
        // Cleaning and creating under one lock: no save of this process loses
        // its temporary file to another's cleaning.
        std::lock_guard lock(savingMutex);
        const std::string name = path.filename().string();
        removeStaleTemps(dir, name);
        for (int i = 0; i < 100 && !f; ++i) {
            temp = dir / ("." + name + ".saving" + std::to_string(i));
            f = std::fopen(temp.string().c_str(), "wbx");
            if (!f && errno != EEXIST)
                return WriteFailure::Create;
        }
        if (!f)
            return WriteFailure::Create;
        savingNow.insert(temp);
    }
    struct Done {
        const fs::path& temp;
        ~Done()
        {
            std::lock_guard lock(savingMutex);
            savingNow.erase(savingNow.find(temp));
        }
    } done{temp};

    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
#if defined(_WIN32)
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        fs::remove(temp, ec);
        return WriteFailure::Write;
    }
    // Keep the permissions of the file being replaced.
    fs::file_status old = fs::status(path, ec);
    if (!ec && fs::exists(old))
        fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return WriteFailure::Replace;
    }
    return WriteFailure::None;
}

void reportWriteFailure(WriteFailure f, Prompter& prompter)
{
    switch (f) {
    case WriteFailure::None: break;
    case WriteFailure::Create: errorMessage(prompter, "Unable to create Project File!"); break;
    case WriteFailure::Write: errorMessage(prompter, "Unable to write to Project File!"); break;
    case WriteFailure::Replace: errorMessage(prompter, "Unable to save Project File!"); break;
    }
}

} // namespace sv
