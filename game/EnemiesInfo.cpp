/*
 * Turns a text list of names into a roster grouped by country and deals random name-and-country
 * pairs from it. Both constructors fill the roster through the same parser; later draws read it
 * without changing it, and advance the shared random generator. That generator is held by
 * reference, so it must outlive this object.
 */
#include "game/EnemiesInfo.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/services/Resources.h"

namespace game {

EnemiesInfo::EnemiesInfo(const engine::Resources& resources, engine::Random& random, engine::Log& log)
    : _random(random) {
    std::string error;
    const std::optional<std::string> text = resources.LoadText(RESOURCE_PATH, &error);
    if (!text) {
        log.Error("Couldn't read the enemies info file");
        log.Error(error.empty() ? std::string("resource not found: ") + RESOURCE_PATH : error);
        return;
    }
    Parse(*text, info);
}

EnemiesInfo::EnemiesInfo(const std::string& text, engine::Random& random) : _random(random) { Parse(text, info); }

void EnemiesInfo::Parse(const std::string& text, Info& into) {
    // Lines split at line feeds only; an empty text is one empty line.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The bound asks for a name and a country but not for the separator, so a last record may lack
    // its third line. "Ann\nPeru\n" splits into Ann, Peru and an empty line: i = 0 passes, i = 3
    // stops.
    for (size_t i = 0; i + 1 < lines.size(); i += 3) {
        const std::string& name = lines[i];
        const std::string& country = lines[i + 1];
        auto it = into.begin();
        while (it != into.end() && it->first != country) {
            ++it;
        }
        if (it == into.end()) {
            into.emplace_back(country, std::vector<std::string>());
            // Adding to the vector may move its storage, so the iterator is taken afresh.
            it = into.end() - 1;
        }
        it->second.push_back(name);
    }
}

std::vector<EnemiesInfo::EnemyInfo> EnemiesInfo::GetEnemyInfos(int numEnemies) {
    std::vector<EnemyInfo> infos;
    std::vector<size_t> candidates;
    auto refill = [&]() {
        for (size_t i = 0; i < info.size(); ++i) {
            candidates.push_back(i);
        }
    };
    refill();
    for (int n = 0; n < numEnemies; ++n) {
        if (candidates.empty()) {
            refill();
        }
        if (candidates.empty()) {
            // No roster at all: the bots stay nameless rather than the level failing.
            infos.push_back(EnemyInfo{});
            continue;
        }
        const int pick = _random.Range(0, static_cast<int>(candidates.size()));
        const auto& [country, names] = info[candidates[pick]];
        EnemyInfo entry;
        entry.country = country;
        if (!names.empty()) {
            entry.name = names[_random.Range(0, static_cast<int>(names.size()))];
        }
        infos.push_back(entry);
        // pick still indexes candidates here, as nothing has changed the list since the draw.
        // Draws 0 to 70 strike the country out.
        if (_random.Range(0, 100) <= 70) {
            candidates.erase(candidates.begin() + pick);
        }
    }
    return infos;
}

} // namespace game
