/*
 * Reads an arena's JSON into rows of cells and answers questions about that grid: its size, a
 * cell's kind and world position, the spawn count and the rectangles that cover its holes and
 * gaps. Rows may differ in length; At hides this by reading missing cells as open air, and the
 * rectangle search leans on that at the map's edges.
 */
#include "game/ArenaMap.h"

#include <algorithm>
#include <stdexcept>

#include "game/ContentJson.h"

namespace game {

using engine::Vector3;
using nlohmann::json;

ArenaMap ArenaMap::Parse(const json& data) {
    ArenaMap map;
    map.name = data.at("name").get<std::string>();
    map.cellSize = data.value("cellSize", 1.0f);
    map.thickness = data.value("thickness", 2.0f);
    for (const json& row : data.at("map")) {
        map.rows.push_back(row.get<std::string>());
    }
    // A zero or negative cell size would collapse or mirror the grid in CellCentre.
    if (map.rows.empty() || map.cellSize <= 0) {
        throw std::runtime_error("arena " + map.name + " has no cells");
    }
    for (const json& g : data.value("grass", json::array())) {
        map.grass.emplace_back(g.at(0).get<float>(), g.at(1).get<float>());
    }
    for (const json& i : data.value("islands", json::array())) {
        map.islands.push_back(VectorOf(i));
    }
    return map;
}

int ArenaMap::Rows() const { return static_cast<int>(rows.size()); }

// The longest row sets the width.
int ArenaMap::Columns() const {
    size_t n = 0;
    for (const std::string& r : rows) {
        n = std::max(n, r.size());
    }
    return static_cast<int>(n);
}

char ArenaMap::At(int r, int c) const {
    // The row is checked first because the column check indexes rows with it.
    if (r < 0 || r >= Rows() || c < 0 || c >= static_cast<int>(rows[r].size())) {
        return '.';
    }
    return rows[r][c];
}

Vector3 ArenaMap::CellCentre(int r, int c) const {
    // With 3 rows, 5 columns and cell size 2, cell (0, 0) lies at x = (0 - 2) * 2 = -4 and z = (1
    // - 0) * 2 = 2; z falls as the row number rises.
    return Vector3((c - (Columns() - 1) * 0.5f) * cellSize, 0, ((Rows() - 1) * 0.5f - r) * cellSize);
}

int ArenaMap::SpawnCount() const {
    int spawns = 0;
    for (const std::string& row : rows) {
        spawns += static_cast<int>(std::count(row.begin(), row.end(), 'S'));
    }
    return spawns;
}

std::vector<ArenaMap::CellRect> ArenaMap::VoidRects() const {
    std::vector<CellRect> rects;
    std::vector<std::vector<bool>> covered(Rows(), std::vector<bool>(Columns(), false));
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Columns(); ++c) {
            const char cell = At(r, c);
            if (!Void(cell) || covered[r][c]) {
                continue;
            }
            int right = c;
            // Outside the map At gives '.', which never equals a hole or gap, so the test stops
            // before covered is indexed out of range.
            while (At(r, right + 1) == cell && !covered[r][right + 1]) {
                ++right;
            }
            int bottom = r;
            for (bool grows = true; grows;) {
                // One differing or covered cell rejects the whole next row. Rows "HH#" and "HHH"
                // give a 2 by 2 rectangle from (0, 0), then a single cell at (1, 2).
                for (int x = c; x <= right && grows; ++x) {
                    grows = At(bottom + 1, x) == cell && !covered[bottom + 1][x];
                }
                bottom += grows ? 1 : 0;
            }
            for (int y = r; y <= bottom; ++y) {
                for (int x = c; x <= right; ++x) {
                    covered[y][x] = true;
                }
            }
            rects.push_back(CellRect{r, c, bottom, right, cell});
        }
    }
    return rects;
}

} // namespace game
