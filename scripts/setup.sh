# Installs the Debian packages that building and testing zelvora need, when
# they are missing. Sourced by the other scripts; uses sudo when not root.
zelvora_need_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

ZELVORA_BUILD_PACKAGES=(g++ cmake make)
ZELVORA_TEST_PACKAGES=(g++ cmake make libgtest-dev libxml2-dev libxml2-utils python3 python3-dbfread python3-networkx clang libclang-rt-14-dev)
