#!/usr/bin/env bash
# Prepares a shop's working folder from the shipped shop (shop/, never written) or brings an
# existing one up to date with it.
#   scripts/prepare_shop.sh BUILD_DIR SHOP_DIR
# First use (no TPCLCFIX.DAT in SHOP_DIR): shop/ is copied there and the demo articles are imported
# with BUILD_DIR/tools/tallyra-tool.
# Later uses: the application files that the shop ships and the till never writes (program,
# screen and template files, relations, help, language files, the demo files) are refreshed from
# shop/ when their shipped copy changed since it was copied. The shop's own files are never
# touched: its data files, TPCLCUSR.DAT (written by the configuration form), ticket.txt, logs,
# locks and the run state.
# .tallyra-shipped in SHOP_DIR records the checksum of every shipped file as it was copied. A file
# the shop edited stays as it is while its shipped copy is unchanged; when that changed, the
# edited file (one whose checksum differs from the record, or any differing file of a folder
# prepared before the record existed) is kept as FILE.local before the shipped one replaces it.
# A changed dictionary is not put in place over data files written with the old one: it waits
# beside as FILE.new for the shop to move its data over (tallyra-tool export, import, check).
# Each file is replaced by a rename, so an interrupted run leaves one whole copy or the other.
set -euo pipefail
if [ "$#" -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SHOP_DIR" >&2
  exit 2
fi
build="$1"
shop="$2"
shipped="$(cd "$(dirname "$0")/.." && pwd)/shop"
manifest="$shop/.tallyra-shipped"

# The shipped files that are the application's (relative paths, one a line).
application_files() {
  (cd "$shipped" && find . -type f ! -name '.*' -printf '%P\n') | LC_ALL=C sort | while IFS= read -r name; do
    case "${name##*/}" in
      TPCLCUSR.DAT | ticket.txt | *.log | *log.txt | *FSTAT.DAT | *.lock | *.FD | *.DIR | *.old | *.local | *.new) ;;
      *) printf '%s\n' "$name" ;;
    esac
  done
}

checksum() { sha256sum < "$1" | cut -d' ' -f1; }

# Writes the record of the shipped files from name=checksum lines on standard input.
write_manifest() {
  LC_ALL=C sort > "$manifest.tmp"
  mv -f "$manifest.tmp" "$manifest"
}

# Copies shipped file $1 over the shop's by a rename.
put_in_place() {
  local target="$shop/$1"
  mkdir -p "$(dirname "$target")"
  cp "$shipped/$1" "$target.tmp.$$"
  chmod u+w "$target.tmp.$$"
  mv -f "$target.tmp.$$" "$target"
}

if [ ! -e "$shop/TPCLCFIX.DAT" ]; then
  mkdir -p "$shop"
  cp -R "$shipped"/. "$shop"/
  chmod -R u+w "$shop"
  application_files | while IFS= read -r name; do printf '%s=%s\n' "$name" "$(checksum "$shipped/$name")"; done | write_manifest
  "$build"/tools/tallyra-tool import --app "$shop" articulos "$shop/demo_articles.csv" >/dev/null
  echo "Shop prepared in $shop"
  exit 0
fi

declare -A recorded=()
if [ -f "$manifest" ]; then
  while IFS='=' read -r name sum; do
    [ -n "$name" ] && recorded["$name"]="$sum"
  done < "$manifest"
fi
refreshed=0
record=""
while IFS= read -r name; do
  new="$(checksum "$shipped/$name")"
  current=""
  [ -f "$shop/$name" ] && current="$(checksum "$shop/$name")"
  old="${recorded[$name]:-}"
  if [ "$current" = "$new" ]; then
    # A dictionary waiting beside that the shop has since put in place is no longer needed.
    if [ -f "$shop/$name.new" ] && [ "$(checksum "$shop/$name.new")" = "$new" ]; then rm -f "$shop/$name.new"; fi
    record+="$name=$new"$'\n'
    continue
  fi
  # The shipped copy did not change: the shop's edit stands (a file it removed comes back).
  if [ "$new" = "$old" ] && [ -n "$current" ]; then
    record+="$name=$old"$'\n'
    continue
  fi
  case "${name##*/}" in
    *DICC.DAT)
      if [ -n "$current" ]; then
        cp "$shipped/$name" "$shop/$name.new.tmp.$$"
        chmod u+w "$shop/$name.new.tmp.$$"
        mv -f "$shop/$name.new.tmp.$$" "$shop/$name.new"
        echo "$name: the shipped dictionary changed; it waits in $name.new, the shop's dictionary and data files are left as they are (move the data over with tallyra-tool export and import, then tallyra-tool check)"
        [ -n "$old" ] && record+="$name=$old"$'\n'
        continue
      fi
      ;;
  esac
  if [ -n "$current" ] && [ "$current" != "$old" ]; then
    kept="$shop/$name.local"
    n=1
    while [ -e "$kept" ]; do
      kept="$shop/$name.local.$n"
      n=$((n + 1))
    done
    cp -p "$shop/$name" "$kept"
    echo "$name: the shop's edited copy is kept as ${kept#"$shop"/}; the shipped one is in place"
  fi
  put_in_place "$name"
  record+="$name=$new"$'\n'
  refreshed=$((refreshed + 1))
done < <(application_files)
printf '%s' "$record" | write_manifest
if [ "$refreshed" -eq 1 ]; then echo "Shop updated in $shop: 1 file refreshed from shop/"; fi
if [ "$refreshed" -gt 1 ]; then echo "Shop updated in $shop: $refreshed files refreshed from shop/"; fi
