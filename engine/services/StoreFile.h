#pragma once

#include <string>

namespace engine {

// What the stores do with a file they cannot use: a damaged one is set aside under a name that says why (kept,
// never deleted) and a fresh one started; one that cannot be written (a full disk, a read-only folder) stays
// as it is and the store plays on in memory.
class StoreFile {
public:
    enum class Fault { None, Damaged, WrongSchema, NotAFile, CannotWrite };

    // Sorts a failed open or read: the SQLite result code of the failure, and whether the path is a folder.
    static Fault Classify(const std::string& path, int sqliteCode);
    // The suffix of a file set aside for that fault (".not-a-database", ...); empty when it stays.
    static const char* AsideSuffix(Fault fault);
    // What the fault means, for the line that tells the player.
    static const char* Describe(Fault fault);
    // Renames path to path + suffix (or "-1", "-2", ... when taken), with its SQLite journal files. The new
    // name, or empty when it could not be moved.
    static std::string MoveAside(const std::string& path, const std::string& suffix);
};

} // namespace engine
