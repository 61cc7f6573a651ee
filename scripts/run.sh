#!/bin/sh
# The main job: installs what is missing, builds the release configuration and
# runs the newest runnable program (today the foundation tour, see README).
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
sh scripts/build.sh release
exec build/release/examples/foundation_tour "$@"
