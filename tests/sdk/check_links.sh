#!/usr/bin/env bash
# check_links.sh SOURCE_DIR PREFIX: every relative link of the documents an
# installed SDK ships (PREFIX/share/doc/vortane/**/*.md) leads to a file, and
# its anchor, if any, to a heading of that file; and every camera
# configuration a --config command of theirs names is there, from the
# documents' folder. Both in the install and in the source tree, where each
# document is at the same path (the README at the top), so that the links
# hold in both.
set -euo pipefail
[ "$#" -eq 2 ] || { echo "usage: $0 SOURCE_DIR PREFIX" >&2; exit 2; }
source="$1" docs="$2/share/doc/vortane"
problems=0 links=0
problem() { echo "problem: $*"; problems=$((problems + 1)); }

# The anchors of a Markdown file's headings, as the usual renderers make
# them: lower case, punctuation dropped, spaces as hyphens.
anchors() {
  awk '/^```/ { fence = !fence; next }
    !fence && /^#+ / { sub(/^#+ +/, ""); a = tolower($0); gsub(/[^a-z0-9 _-]/, "", a); gsub(/ /, "-", a); print a }' "$1"
}

# The link targets of a Markdown file outside its code, one a line: inline
# links and images, and reference definitions.
targets() {
  awk '/^```/ { fence = !fence; next }
    fence { next }
    /^\[[^]]+\]: / { print $2; next }
    {
      line = $0; gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\(<?[^)> ]+/)) {
        target = substr(line, RSTART + 2, RLENGTH - 2); sub(/^</, "", target); print target
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

check_document() {  # root, the document's path under it
  local root="$1" document="$2" file="$1/$2" target path anchor destination
  while IFS= read -r target; do
    [[ "$target" =~ ^[a-z]+: ]] && continue
    links=$((links + 1))
    path="${target%%#*}" anchor=""
    [[ "$target" == *"#"* ]] && anchor="${target#*#}"
    destination="$file"
    [ -n "$path" ] && destination="$(dirname "$file")/$path"
    if [ ! -e "$destination" ]; then
      problem "$root: $document links $target, which is not there"
    elif [ -n "$anchor" ] && ! anchors "$destination" | grep -qxF -- "$anchor"; then
      problem "$root: $document links $target, which has no heading '$anchor'"
    fi
  done < <(targets "$file")
  while IFS= read -r path; do
    [ -f "$root/$path" ] || problem "$root: $document uses the camera configuration $path, which is not there"
  done < <(grep -oE -- '--config[= ][^ `]+\.json' "$file" | sed -E 's/^--config[= ]//')
}

documents="$(cd "$docs" && find . -name '*.md' | sed 's|^\./||' | sort)"
[ -n "$documents" ] || { echo "no documents in $docs"; exit 1; }
for document in $documents; do
  check_document "$docs" "$document"
  if [ -f "$source/$document" ]; then
    check_document "$source" "$document"
  else
    problem "$document is shipped but is not at the same path in the source tree"
  fi
done
echo "links: $(wc -w <<<"$documents") documents, $links links, $problems problems"
[ "$problems" -eq 0 ]
