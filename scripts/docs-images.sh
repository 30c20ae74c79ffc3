#!/usr/bin/env bash
# Copies the pictures of the editors and the FDD dialog that the editor tests
# draw (<build>/screenshots/), and the edit window's pictures of a real run
# (the test tools_edit_test_dravik_run_edit_postgres), into docs/images/ for
# the user guide.
#   docs-images.sh [BUILD_DIR]   (default build; run those tests first:
#                                 ctest -R 'editor|edit_postgres' in the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
shots="$build/screenshots"
shopt -s nullglob
pictures=("$shots"/*.png)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "docs-images: no pictures in $shots (run the editor tests first)" >&2
  exit 1
fi
mkdir -p docs/images
copied=0
for picture in "${pictures[@]}"; do
  name=${picture##*/}
  case "$name" in
    dravik-run-edit-window_during_run.png | dravik-run-edit-window_after_run.png) ;;
    dravik-run-edit* | widgets_*) continue ;;
  esac
  cp "$picture" "docs/images/$name"
  copied=$((copied + 1))
done
echo "docs-images: $copied pictures copied into docs/images/"
