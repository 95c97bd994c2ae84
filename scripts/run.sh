#!/usr/bin/env bash
# Installs what is needed, builds, and starts the tool in the current folder
# (which holds config_halvix.json and receives the logs_* folders).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
cd "$here"
exec "$here/build/bin/halvix" "$@"
