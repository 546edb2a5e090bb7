#!/usr/bin/env bash
# Draws the house: which library and program of the build links which, and
# the two roads through it (an asset from "data.dat" to GL, a frame from the
# main loop to the window or the capture), into docs/architecture.dot and
# docs/architecture.svg.
#
# The picture is made from the build's own dependency graph: CMake's
# --graphviz output of a configure of this tree (tests, benchmarks and fuzz
# targets left out), reduced to the direct links (tred), laid out by dot.
# The roads are named here step by step; each step must follow a link of the
# build in one direction or the other, or the script stops and says which
# step lost its link, so the picture cannot drift from the code.
#
#   scripts/architecture.sh           writes docs/architecture.dot and .svg
#   scripts/architecture.sh --png F   also renders a PNG to F (to look at)
#   scripts/architecture.sh --check   exits 1 when docs/architecture.dot is
#                                     not what the build gives today
#
# Needs cmake, python3 and Graphviz (dot, tred; scripts/install-deps.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
check=0
png=
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --png) png=${2:?--png needs a file name}; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "architecture.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
for tool in cmake python3 dot tred; do
  if ! command -v "$tool" >/dev/null; then
    echo "architecture.sh: '$tool' is missing (scripts/install-deps.sh installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A configure of the program and its tools only; nothing is compiled.
cat >"$work/CMakeGraphVizOptions.cmake" <<'EOF'
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^fuzz_" "^bench" "^test")
EOF
if ! cmake -S "$root" -B "$work" -DVARLINGS_TESTS=OFF -DVARLINGS_BENCH=OFF \
     --graphviz="$work/build.dot" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "architecture.sh: the configure failed" >&2
  exit 1
fi

# The links of the build, one "from to kind" line each (kind: the node's
# shape, egg for a program).
python3 - "$work/build.dot" >"$work/links.txt" <<'EOF'
import re, sys
names, shapes = {}, {}
edges = []
for line in open(sys.argv[1]):
    m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+)', line)
    if m:
        names[m.group(1)] = m.group(2)
        shapes[m.group(2)] = m.group(3)
        continue
    m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
    if m:
        edges.append((m.group(1), m.group(2)))
for name in sorted(shapes):
    print("node", name, shapes[name])
for a, b in sorted(set(edges)):
    print("link", names[a], names[b])
EOF

# The picture's source: the floors of cmake/CheckLayering.cmake with the
# targets of each folder on them, the links between the targets, and the two
# roads beside them, each a chain of steps named by the target it runs in.
floors=$(sed -n 's/^set(FLOORS \(.*\))$/\1/p' "$root/cmake/CheckLayering.cmake")
if [ -z "$floors" ]; then
  echo "architecture.sh: no FLOORS line in cmake/CheckLayering.cmake" >&2
  exit 1
fi
python3 - "$work/links.txt" "$floors" >"$work/full.dot" <<'EOF'
import shlex, sys
nodes, links = {}, set()
for line in open(sys.argv[1]):
    kind, a, b = line.split()
    if kind == "node":
        nodes[a] = b
    else:
        links.add((a, b))
floors = [f.split() for f in shlex.split(sys.argv[2])]

# What each target is, in the words of the README.
about = {
    "base": "base library: files + pack,\\nmemory, log, switches",
    "gl": "GL binding", "tl": "image loader + codecs", "zss": "sound",
    "wm": "windows + GL context", "tm": "texture manager",
    "texcache": "texture cache", "vcap": "capture: frames, video",
    "layers": "layer files + shaders", "fr": "font renderer",
    "widget": "widgets", "engine3d": "3D scene engine\\n+ effect player",
    "app": "the demo: core,\\nscenes, capture",
    "varlings": "the show", "toolcommon": "the tools' common part",
    "v3d": "scene / project tool", "ifeview": "layer file viewer",
    "zpack": "pack tool", "ztx": "texture tool",
    "varlings-data": "makes data.dat", "varlings-base": "base library tool",
}

# The two roads, step by step: (target, what happens there). Two steps in a
# row run in one target or in two that the build links, either way round
# (data flows up the floors, calls go down); a step may fork ("|").
roads = [
    ("asset", "#1f6fb4", "An asset", [
        ("", "data.dat"),
        ("base", "file system:\\nloose file or pack entry"),
        ("tl", "image loader:\\ncodec by first bytes"),
        ("texcache|tm", "texture cache (demo)\\n| texture manager (widgets)"),
        ("gl", "GL texture"),
    ]),
    ("frame", "#c0392b", "A frame", [
        ("app", "main loop:\\ntimer, keys"),
        ("app", "timeline:\\nT, pattern, row"),
        ("app", "scene of the pattern\\n(app/scenes)"),
        ("layers", "layer files\\nover the picture"),
        ("gl", "GL draws"),
        ("wm|vcap", "window: swap\\n| capture: read back"),
    ]),
]
problems = []
for road, _, _, steps in roads:
    for (a, _), (b, _) in zip(steps, steps[1:]):
        for x in a.split("|"):
            for y in b.split("|"):
                for end in (x, y):
                    if end and end not in nodes:
                        problems.append(f"the {road} road names '{end}', which the build no longer has")
                if x and x != y and x in nodes and y in nodes and (x, y) not in links \
                        and (y, x) not in links:
                    problems.append(f"the {road} road's step {x} -> {y} follows no link of the build")
placed = {n for f in floors for n in f}
for n in sorted(nodes):
    if nodes[n] != "egg" and n not in placed and n != "toolcommon":
        problems.append(f"the library '{n}' stands on no floor of cmake/CheckLayering.cmake")
if problems:
    for p in sorted(set(problems)):
        print("architecture.sh: " + p, file=sys.stderr)
    sys.exit(1)

def label(n):
    return n if n not in about else f"{n}\\n{about[n]}"

out = ['digraph house {',
       '  graph [rankdir=TB, ranksep=0.45, nodesep=0.25, newrank=true, fontname="DejaVu Sans", '
       'fontsize=12, labelloc=t, label="The floors (from cmake/CheckLayering.cmake): each grey '
       'arrow links against, direct links only; programs on top"];',
       '  node [shape=box, style="rounded,filled", fillcolor="#f4f4f4", fontname="DejaVu Sans", '
       'fontsize=10];',
       '  edge [color="#8a8a8a", arrowsize=0.6, fontname="DejaVu Sans", fontsize=9];']
for n in sorted(nodes):
    if nodes[n] == "egg":
        out.append(f'  "{n}" [label="{label(n)}", shape=ellipse, fillcolor="#ffffff"];')
    else:
        out.append(f'  "{n}" [label="{label(n)}"];')
# One rank per floor, and one for the programs above them all.
programs = sorted(n for n in nodes if nodes[n] == "egg")
for floor in floors:
    members = " ".join(f'"{n}";' for n in floor if n in nodes)
    if members:
        out.append(f'  {{ rank=same; {members} }}')
if programs:
    out.append('  { rank=same; ' + " ".join(f'"{n}";' for n in programs) + ' }')
for a, b in sorted(links):
    out.append(f'  "{a}" -> "{b}";')
for road, colour, title, steps in roads:
    out.append(f'  subgraph cluster_{road} {{ label="{title}"; fontcolor="{colour}"; '
               f'color="{colour}"; style=rounded;')
    for i, (target, what) in enumerate(steps):
        text = f"{target.replace('|', ' / ')}: {what}" if target else what
        shape = "box" if target else "note"
        out.append(f'    "{road}{i}" [label="{text}", shape={shape}, fillcolor="#ffffff", '
                   f'color="{colour}", fontsize=9];')
    for i in range(len(steps) - 1):
        out.append(f'    "{road}{i}" -> "{road}{i + 1}" [color="{colour}", penwidth=1.6];')
    out.append('  }')
out.append('}')
print("\n".join(out))
EOF
# tred keeps the links no other path implies (the roads are chains, so it
# keeps every step of them).
tred "$work/full.dot" >"$work/house.dot"

dot_out="$root/docs/architecture.dot"
if [ "$check" = 1 ]; then
  if ! cmp -s "$work/house.dot" "$dot_out"; then
    diff -u "$dot_out" "$work/house.dot" || true
    echo "architecture.sh: docs/architecture.dot is not what the build gives; run scripts/architecture.sh" >&2
    exit 1
  fi
  echo "architecture.sh: docs/architecture.dot matches the build"
  exit 0
fi
mkdir -p "$root/docs"
cp "$work/house.dot" "$dot_out"
dot -Tsvg "$dot_out" -o "$root/docs/architecture.svg"
if [ -n "$png" ]; then dot -Tpng -Gdpi=96 "$dot_out" -o "$png"; fi
echo "architecture.sh: wrote docs/architecture.dot and docs/architecture.svg"
