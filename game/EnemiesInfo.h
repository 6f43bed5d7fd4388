#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Log;
class Random;
class Resources;
} // namespace engine

namespace game {

// The bot roster: names grouped by country, read from the text resource "EnemiesInfo".
class EnemiesInfo {
public:
    static constexpr const char* RESOURCE_PATH = "EnemiesInfo";

    struct EnemyInfo {
        std::string name;
        std::string country;
    };
    // Countries in order of first appearance, each with its names in file order.
    using Info = std::vector<std::pair<std::string, std::vector<std::string>>>;

    // Loads the roster; a missing or unreadable one leaves it empty (or partial) and logs why.
    EnemiesInfo(const engine::Resources& resources, engine::Random& random, engine::Log& log);
    // A roster from text already at hand.
    EnemiesInfo(const std::string& text, engine::Random& random);

    // One name and country per bot. A country stays a candidate for the next bot only when a draw
    // keeps it (29 in 100); when every country was used up the candidates start again from the whole roster.
    std::vector<EnemyInfo> GetEnemyInfos(int numEnemies);

    const Info& GetInfo() const { return info; }

    // Records of three lines: a name, its country, a separator. A final name without a country is ignored.
    static void Parse(const std::string& text, Info& into);

private:
    Info info;
    engine::Random& _random;
};

} // namespace game
