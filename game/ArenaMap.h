#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Vector3.h"

namespace game {

// One arena map (Arenas/*.json): rows of cells, far side first. '#' ground, 'S' ground with a spawn point,
// 'H' a hole, 'G' a gap in the edge, anything else open air. Cell (r, c) is centred on CellCentre(r, c); the
// map is centred on the origin.
struct ArenaMap {
    // A rectangle of cells of one kind, in cell coordinates (inclusive).
    struct CellRect {
        int row = 0, column = 0, lastRow = 0, lastColumn = 0;
        char kind = '.';
    };

    std::string name;
    float cellSize = 1;
    float thickness = 2;
    std::vector<std::string> rows;
    std::vector<std::pair<float, float>> grass;
    std::vector<engine::Vector3> islands; // x, z, size

    // From an arena's data asset; throws std::runtime_error when it is malformed or has no cells.
    static ArenaMap Parse(const nlohmann::json& data);

    int Rows() const;
    int Columns() const;
    // The cell, or open air outside the map.
    char At(int r, int c) const;
    static bool Ground(char cell) { return cell == '#' || cell == 'S'; }
    static bool Void(char cell) { return cell == 'H' || cell == 'G'; }
    engine::Vector3 CellCentre(int r, int c) const;
    int SpawnCount() const;
    // Holes and gaps as maximal rectangles of one kind, grown right then down from the first uncovered
    // cell in reading order; together they cover every 'H' and 'G' cell once.
    std::vector<CellRect> VoidRects() const;
};

} // namespace game
