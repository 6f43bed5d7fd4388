#!/usr/bin/env bash
# Fails when the service IDL is not the one file in platform/rpc/, when the client's records in platform/rpc/ no
# longer say what the IDL says (records, field ids, names and wire types, the calls with their arguments and
# results, the enumerations), or when the dev stack's committed backend code (devstack/backend/gen-nodejs) is no
# longer what the thrift compiler makes of it. The benchmark's reference encoder is generated from the same file
# at build time, so it cannot drift.
set -euo pipefail
cd "$(dirname "$0")/.."
IDL=platform/rpc/veyra_service.thrift
bad=0
others=$(git ls-files '*.thrift' | grep -vx "$IDL" || true)
if [ -n "$others" ]; then
  echo "idl: the service IDL lives only in $IDL; also found: $others"
  bad=1
fi

# The C++ side: each record's field table (Schema{...} of Field<WireType>(id, "name", &Record::_member, ...)),
# the result aliases, the client's calls and the enumerations, read as text against the IDL.
python3 - "$IDL" platform/rpc <<'PY' || bad=1
import glob, os, re, sys

idl_path, cpp_dir = sys.argv[1], sys.argv[2]
idl = re.sub(r"//[^\n]*|/\*.*?\*/", "", open(idl_path).read(), flags=re.S)
errors = []

enums = {name: dict((k, int(v)) for k, v in re.findall(r"(\w+)\s*=\s*(\d+)", body))
         for name, body in re.findall(r"\benum\s+(\w+)\s*\{(.*?)\}", idl, re.S)}
records = {}  # name -> [(id, name, idl type)]
FIELD = r"(-?\d+)\s*:\s*(optional\s+|required\s+)?([\w.]+(?:<[^>]*>)?)\s+(\w+)"
for kind, name, body in re.findall(r"\b(struct|exception)\s+(\w+)\s*\{(.*?)\}", idl, re.S):
    fields = []
    for fid, qualifier, ftype, fname in re.findall(FIELD, body):
        if qualifier.strip() == "required":
            errors.append(f"{name}.{fname}: required fields are not supported by the records (all are optional)")
        fields.append((int(fid), fname, ftype))
    records[name] = fields
service = re.search(r"\bservice\s+\w+\s*\{(.*)\}", idl, re.S)
methods = {}  # name -> (return type, args, throws)
for ret, name, args, throws in re.findall(r"([\w<>, ]+?)\s+(\w+)\s*\(([^)]*)\)\s*(?:throws\s*\(([^)]*)\))?",
                                           service.group(1) if service else ""):
    methods[name] = (ret.strip(), [(int(i), n, t) for i, _, t, n in re.findall(FIELD, args)],
                     [(int(i), n, t) for i, _, t, n in re.findall(FIELD, throws or "")])

def wire(idl_type):
    if idl_type in ("bool", "i32", "i64", "string"):
        return {"bool": "Bool", "i32": "I32", "i64": "I64", "string": "String"}[idl_type]
    if idl_type in enums:
        return "I32"
    if idl_type in records:
        return "Struct"
    if idl_type.startswith("list<"):
        return "List"
    if re.fullmatch(r"map<\s*string\s*,\s*string\s*>", idl_type):
        return "Map"
    return None  # a type the records have no form for

sources = {path: open(path).read() for path in glob.glob(os.path.join(cpp_dir, "*.h")) +
           glob.glob(os.path.join(cpp_dir, "*.cpp"))}
text = "\n".join(sources.values())

def member_type(member):
    m = re.search(r"([\w:<>,* ]+?)\s+" + re.escape(member) + r"\b\s*(?:[;={])", text)
    return re.sub(r"\s+", " ", m.group(1)).strip() if m else ""

tables = {}  # name -> [(id, name, wire type, member)]
for name, body in re.findall(r'Schema\{"(\w+)",(.*?)\};', text, re.S):
    tables[name] = [(int(i), n, t, m) for t, i, n, m in
                    re.findall(r'Field<(\w+)>\((-?\d+),\s*"(\w+)",\s*&[\w:]+::(\w+)', body)]

def compare(record, expected, actual):
    exp = [(i, n, wire(t)) for i, n, t in expected]
    act = [(i, n, t) for i, n, t, _ in actual]
    for i, n, t in expected:
        if wire(t) is None:
            errors.append(f"{record}.{n}: the IDL type {t} has no form in the records")
    if exp != act:
        idl_fields, cpp_fields = {e[0]: e for e in exp}, {a[0]: a for a in act}
        for i in sorted(set(idl_fields) | set(cpp_fields)):
            e, a = idl_fields.get(i), cpp_fields.get(i)
            if e != a:
                said = lambda f: f"{f[1]} {f[2]}" if f else "nothing"
                errors.append(f"{record} field {i}: the IDL has {said(e)}, the C++ field table has {said(a)}")
        if idl_fields == cpp_fields:
            errors.append(f"{record}: the C++ field table (the order fields are written in) lists the fields "
                          f"in another order than the IDL")
        return
    # Records inside records: the member holds the record the IDL names.
    for (i, n, t), (_, _, _, member) in zip(expected, actual):
        inner = re.fullmatch(r"list<\s*(\w+)\s*>", t)
        inner = inner.group(1) if inner else t
        if inner in records and not re.search(r"\b" + inner + r"\b", member_type(member)):
            errors.append(f"{record}.{n}: the IDL says {t}, the C++ member {member} is '{member_type(member)}'")

for name, fields in records.items():
    if name not in tables:
        errors.append(f"{name}: no C++ field table (Schema{{\"{name}\", ...}})")
        continue
    compare(name, fields, tables[name])

results = dict(re.findall(r"using\s+(\w+)Result\s*=\s*Result<(\w+)>;", text))
calls = {call: (args_type, success) for args_type, success, call in
         re.findall(r"(\w+)Args\s+args;.*?Call<(\w+)>\(\"(\w+)\"", text, re.S)}
cpp_type = {"bool": "bool", "i32": "int32_t", "i64": "int64_t", "string": "std::string"}
for name, (ret, args, throws) in methods.items():
    compare(f"{name}Args", args, tables.get(f"{name}Args", []))
    expected = cpp_type.get(ret, ret)
    if results.get(name) != expected:
        errors.append(f"{name}: the IDL returns {ret}, the C++ result is {name}Result = Result<{results.get(name)}>")
    if throws != [(1, "error", "ServiceError")]:
        errors.append(f"{name}: the records only know the result's field 1 'error' as ServiceError, the IDL throws {throws}")
    if calls.get(name) != (name, expected):
        errors.append(f"{name}: the client does not call \"{name}\" with {name}Args into Result<{expected}>")
for name in set(calls) - set(methods):
    errors.append(f"{name}: the client calls it, the IDL has no such call")
for name in set(tables) - set(records) - {f"{m}Args" for m in methods} - {"result"}:
    errors.append(f"{name}: a C++ field table for a record the IDL does not have")

cpp_enums = {name: dict((k, int(v)) for k, v in re.findall(r"(\w+)\s*=\s*(\d+)", body))
             for name, body in re.findall(r"\benum\s+class\s+(\w+)\s*:\s*int32_t\s*\{(.*?)\}", text, re.S)}
for name, values in enums.items():
    if cpp_enums.get(name) != values:
        errors.append(f"enum {name}: the IDL has {values}, the C++ enum has {cpp_enums.get(name)}")

for e in errors:
    print("idl: " + e)
sys.exit(1 if errors else 0)
PY

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh devstack/backend/generate.sh "$tmp" >/dev/null
if ! diff -r "$tmp/gen-nodejs" devstack/backend/gen-nodejs; then
  echo "idl: devstack/backend/gen-nodejs differs from what $IDL generates (run: sh devstack/backend/generate.sh)"
  bad=1
fi
[ $bad = 0 ] && echo "idl: ok"
exit $bad
