#!/usr/bin/env bash
# Fails when the include graph leaves the link graph:
# - a folder of the source tree (engine, platform, sdk, game, app, tools) includes a header of a target that its
#   own target does not link directly (target_link_libraries names exactly what is included);
# - a test, benchmark or fuzz target includes a header of a target that nothing it links brings;
# - a library links upward (app -> game -> sdk -> platform -> engine).
# The link graph is read from CMake itself (a configure of the whole tree with CMake's graph and file API
# output), so a new folder is checked as soon as it has a CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DIR=${1:-build/check-includes}

mkdir -p "$DIR/.cmake/api/v1/query"
touch "$DIR/.cmake/api/v1/query/codemodel-v2"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEYRA_BUILD_FUZZ=ON \
  --graphviz="$DIR/graph/links.dot" >"$DIR/configure.log" 2>&1 || {
  cat "$DIR/configure.log"
  echo "includes: cmake configure failed"
  exit 1
}

python3 - "$ROOT" "$DIR" <<'EOF'
import glob, json, os, re, sys

root, build = sys.argv[1], sys.argv[2]
reply = os.path.join(build, ".cmake/api/v1/reply")

# Targets of the tree: their folder, type and source files (paths relative to the root).
targets = {}
for path in glob.glob(os.path.join(reply, "target-*.json")):
    t = json.load(open(path))
    if t["type"] == "UTILITY":
        continue
    sources = [s["path"] for s in t.get("sources", []) if not s.get("isGenerated") and not os.path.isabs(s["path"])]
    targets[t["name"]] = {"dir": t["paths"]["source"], "type": t["type"], "sources": sources}

# Direct links, as the CMakeLists name them.
dot = open(os.path.join(build, "graph/links.dot")).read()
links = {name: set() for name in targets}
for a, b in re.findall(r"// (\S+) -> (\S+)", dot):
    if a in links:
        links[a].add(b)

libraries = {n: t for n, t in targets.items() if t["type"] in ("STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY",
                                                                 "INTERFACE_LIBRARY")}
by_dir = {}
for name, t in libraries.items():
    by_dir.setdefault(t["dir"], []).append(name)
owner_of_source = {}
for name, t in libraries.items():
    for s in t["sources"]:
        owner_of_source[os.path.splitext(s)[0]] = name

def owners(header):
    """The library targets a header of the tree belongs to: the one building its .cpp, else its folder's."""
    stem = os.path.splitext(header)[0]
    if stem in owner_of_source:
        return {owner_of_source[stem]}
    return set(by_dir.get(os.path.dirname(header), []))

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

def resolve(including, name):
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None

def files_of(name, t):
    files = set(t["sources"])
    # Headers of a library's folder that belong to it, and every header of a folder of executables.
    for header in glob.glob(os.path.join(root, t["dir"], "*.h")):
        rel = os.path.relpath(header, root)
        if name in owners(rel) or not by_dir.get(t["dir"]):
            files.add(rel)
    return sorted(f for f in files if f.endswith((".cpp", ".h", ".cc", ".hpp")))

def closure(name):
    seen, todo = set(), [name]
    while todo:
        for dep in links.get(todo.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen

MIRRORS = ("tests", "bench", "fuzz")
LAYERS = {"engine": 0, "platform": 1, "sdk": 2, "game": 3, "app": 4, "tools": 4}

def layer(directory):
    return LAYERS.get(directory.split("/")[0])

errors = []
for name in sorted(targets):
    t = targets[name]
    mirror = t["dir"].split("/")[0] in MIRRORS
    if not mirror and layer(t["dir"]) is not None:
        for dep in sorted(links[name]):
            if dep in targets and layer(targets[dep]["dir"]) is not None and layer(targets[dep]["dir"]) > layer(t["dir"]):
                errors.append(f"{t['dir']}/CMakeLists.txt: target {name} links {dep} ({targets[dep]['dir']}), "
                              "a layer above it: arrows point down only (app -> game -> sdk -> platform -> engine)")
for name in sorted(targets):
    t = targets[name]
    mirror = t["dir"].split("/")[0] in MIRRORS
    reach = closure(name) if mirror else links[name]
    for f in files_of(name, t):
        text = open(os.path.join(root, f), encoding="utf-8", errors="replace").read()
        for m in include.finditer(text):
            header = resolve(f, m.group(1))
            if header is None:
                continue
            own = owners(header)
            if not own or name in own or own & reach:
                continue
            line = text.count("\n", 0, m.start()) + 1
            need = " or ".join(sorted(own))
            how = "nothing it links brings" if mirror else "it does not link"
            errors.append(f"{f}:{line}: includes \"{m.group(1)}\" of target {need}, but {how} {need}: "
                          f"add {need} to the dependencies of target {name} in {t['dir']}/CMakeLists.txt")

for e in errors:
    print("includes: " + e)
if errors:
    print(f"includes: {len(errors)} problem(s)")
    sys.exit(1)
print(f"includes: ok ({len(targets)} targets)")
EOF
