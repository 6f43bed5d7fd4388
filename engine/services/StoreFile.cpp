/*
 * Sorts the failure of a store's database file into a fault, words that fault, and renames the
 * file out of the way. Classify picks the fault, AsideSuffix turns it into a suffix, and a
 * non-empty suffix is what MoveAside needs to build the new name. No state is kept between calls.
 */
#include "engine/services/StoreFile.h"

#include <sqlite3.h>

#include <filesystem>

namespace engine {

StoreFile::Fault StoreFile::Classify(const std::string& path, int sqliteCode) {
    std::error_code ec;
    // Checked first, because SQLite reports a folder as a file it cannot open, which would
    // otherwise fall to CannotWrite.
    if (std::filesystem::is_directory(path, ec)) {
        return Fault::NotAFile;
    }
    // The low byte is the primary code: the extended SQLITE_IOERR_READ, 266, becomes 10,
    // SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
    case SQLITE_OK:
        return Fault::None;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Fault::Damaged;
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
    case SQLITE_SCHEMA:
        // A database, but its table is not the store's (another schema, another program's file).
        return Fault::WrongSchema;
    default:
        return Fault::CannotWrite;
    }
}

const char* StoreFile::AsideSuffix(Fault fault) {
    switch (fault) {
    case Fault::Damaged:
        return ".not-a-database";
    case Fault::WrongSchema:
        return ".wrong-schema";
    case Fault::NotAFile:
        return ".not-a-file";
    case Fault::None:
    case Fault::CannotWrite:
        break;
    }
    return "";
}

const char* StoreFile::Describe(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "is fine";
    case Fault::Damaged:
        return "is not a database";
    case Fault::WrongSchema:
        return "is a database of another shape";
    case Fault::NotAFile:
        return "is a folder, not a file";
    case Fault::CannotWrite:
        return "cannot be written";
    }
    return "cannot be used";
}

std::string StoreFile::MoveAside(const std::string& path, const std::string& suffix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 0; n < 100; ++n) {
        const std::string target = path + suffix + (n == 0 ? "" : "-" + std::to_string(n));
        // A rename would replace an existing file, so taken names are skipped, up to "-99".
        // symlink_status counts a dangling link as taken too.
        if (fs::exists(fs::symlink_status(target, ec))) {
            continue;
        }
        fs::rename(path, target, ec);
        if (ec) {
            return {};
        }
        // The journal files belong to the set-aside copy: they go with it.
        for (const char* journal : {"-wal", "-shm"}) {
            if (fs::exists(fs::symlink_status(path + journal, ec))) {
                // A failure here is ignored: the main file has already moved, so its new name is
                // still returned.
                fs::rename(path + journal, target + journal, ec);
            }
        }
        return target;
    }
    return {};
}

} // namespace engine
