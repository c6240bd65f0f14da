# Sourced by the scripts that build, test, bench or run: puts the bundled Node.js first on PATH when
# scripts/node-runtime.sh unpacked one, and builds native modules against the headers of the node that runs them.
_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -x "$_root/Resources/node/bin/node" ]; then
  export PATH="$_root/Resources/node/bin:$PATH"
  export npm_config_nodedir="$_root/Resources/node"
else
  export npm_config_nodedir=/usr
fi
unset _root
