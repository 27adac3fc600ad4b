#!/usr/bin/env bash
# Shared by the scripts that build a Windows library or program from Debian's
# source packages (sourced, not run):
#
#   source scripts/debian-source.sh
#   debian_source_apt_dir DIR [SUITE] # makes DIR a private apt folder (for
#                                    # another suite than the machine's)
#   debian_source_version DIR NAME   # prints the version apt would fetch
#   debian_source_fetch DIR NAME OUT # unpacks source package NAME into OUT
#   debian_binary_fetch DIR NAME OUT # unpacks binary package NAME into OUT
#
# The machine's apt configuration lists binary archives only. The private
# folder gets a source ("deb-src") entry for each of them, with the same
# URIs, suites, components and keyring, beside the binary one (for data
# packages fetched without installing them), and lists of its own, so nothing of
# the system's apt state is touched and no address is written here.

# The apt options that point every call at the private folder.
debian_source_apt_options() {
  local dir=$1
  echo "-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts=$dir/sources.list.d" \
       "-o Dir::State::Lists=$dir/lists -o Dir::Cache=$dir/cache" \
       "-o Dir::State::status=$dir/status -o Debug::NoLocking=1 -o APT::Sandbox::User=root"
}

# Writes DIR/sources.list.d from the machine's deb822 (.sources) and one-line
# (.list) entries, keeping only the binary ones and naming them as sources,
# then reads the source lists once. Quick when DIR already has them. With
# SUITE, the machine's release in each entry's suites gives way to it
# ("bookworm-security" becomes "trixie-security"), and entries of other
# suites are left out.
debian_source_apt_dir() {
  local dir=$1 suite=${2:-} release=""
  [ -z "$suite" ] || release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/status"
  local out=$dir/sources.list.d/debian-source.sources
  local tmp=$out.new
  : >"$tmp"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Stanzas are separated by blank lines; keep those of Types "deb", for
    # both the sources and the binary data packages.
    awk -v from="$release" -v to="$suite" '
         function mapped(w) {
           if (w == from) return to
           if (index(w, from "-") == 1) return to substr(w, length(from) + 1)
           return ""
         }
         BEGIN { RS=""; ORS="\n\n" }
         /(^|\n)Types:[ \t]*([^\n]* )?deb( |\n|$)/ {
           gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb deb-src"); sub(/^\n/, "")
           if (to != "") {
             n = split($0, lines, "\n"); out = ""; kept = 0
             for (i = 1; i <= n; i++) {
               if (lines[i] ~ /^Suites:/) {
                 m = split(substr(lines[i], 8), words, /[ \t]+/); line = "Suites:"
                 for (j = 1; j <= m; j++) if (words[j] != "" && mapped(words[j]) != "") {
                   line = line " " mapped(words[j]); kept = 1
                 }
                 lines[i] = line
               }
               out = out (i > 1 ? "\n" : "") lines[i]
             }
             if (!kept) next
             $0 = out
           }
           print }' "$f" >>"$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # "deb [options] URI suite components..." becomes a deb-src line.
    if [ -n "$suite" ]; then
      sed -n "s/^[[:space:]]*deb[[:space:]]\(\(\[[^]]*\][[:space:]]*\)\{0,1\}[^[:space:]]*[[:space:]]\{1,\}\)$release\([-[:alnum:]]*[[:space:]]\)/deb \1$suite\3/p" "$f"
    else
      sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\)/deb \1/p' "$f"
    fi | sed 's/^deb \(.*\)/deb \1\ndeb-src \1/' >>"$dir/sources.list.d/debian-source.list.new"
  done
  mv "$tmp" "$out"
  if [ -f "$dir/sources.list.d/debian-source.list.new" ]; then
    mv "$dir/sources.list.d/debian-source.list.new" "$dir/sources.list.d/debian-source.list"
  fi
  if [ ! -e "$dir/lists/.read" ] || [ -n "$(find "$dir/lists/.read" -mmin +1440 2>/dev/null)" ]; then
    # shellcheck disable=SC2046
    apt-get $(debian_source_apt_options "$dir") -qq update && touch "$dir/lists/.read"
  fi
}

# The newest version of source package NAME that the private lists know.
debian_source_version() {
  local dir=$1 name=$2
  # shellcheck disable=SC2046
  apt-cache $(debian_source_apt_options "$dir") showsrc "$name" 2>/dev/null |
    awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# Fetches source package NAME (signatures checked by apt and dpkg-source) and
# unpacks it, with Debian's patches applied, into OUT.
debian_source_fetch() {
  local dir=$1 name=$2 out=$3
  local work
  work=$(mktemp -d)
  # shellcheck disable=SC2046
  (cd "$work" && apt-get $(debian_source_apt_options "$dir") -qq source --download-only "$name" >/dev/null) || {
    rm -rf "$work"; return 1; }
  local dsc
  dsc=$(ls "$work"/*.dsc | head -1)
  rm -rf "$out"
  # apt has checked the files against the signed archive's hashes.
  dpkg-source --no-check -q -x "$dsc" "$out" >/dev/null || { rm -rf "$work"; return 1; }
  rm -rf "$work"
}

# Fetches binary package NAME of the machine's architecture and unpacks its
# files into OUT (for data packages such as models, never to install them).
debian_binary_fetch() {
  local dir=$1 name=$2 out=$3
  local work
  work=$(mktemp -d)
  # shellcheck disable=SC2046
  (cd "$work" && apt-get $(debian_source_apt_options "$dir") -qq download "$name" >/dev/null) || {
    rm -rf "$work"; return 1; }
  mkdir -p "$out"
  dpkg-deb -x "$work"/*.deb "$out" || { rm -rf "$work"; return 1; }
  rm -rf "$work"
}
