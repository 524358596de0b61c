# The one launcher of the scripts and the scenarios: starts the concentrator
# emulator and the program, talks to the emulator, and stops both with one
# verdict: a process still running LIMITE_FIM_S after SIGTERM is a failure,
# shown with its threads' stacks (when gdb is installed) and then killed.
# Sourced, never run by itself:
#   source scripts/lancador.sh     then lanca_emulador, comanda_emulador,
#                                  lanca_programa, para_processo, espera
#
# Time limits, in seconds, each raised from the environment under its own
# name; a time-out names the one to raise. The C++ tests and benchmarks
# launch the emulator through tests/support/Lancador.cpp, which is built with
# the defaults read from the three lines below and reads the same variables.
: "${LIMITE_PORTA_S:=10}"     # the emulator making its port
: "${LIMITE_COMANDO_S:=10}"   # the emulator running the commands sent to it
: "${LIMITE_FIM_S:=20}"       # a program or the emulator ending after SIGTERM

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "uso: source $(basename "$0")   (biblioteca dos scripts; não se executa sozinha)"
  case "${1:-}" in -h|--help) exit 0 ;; *) exit 2 ;; esac
fi

for _limite in LIMITE_PORTA_S LIMITE_COMANDO_S LIMITE_FIM_S; do
  [[ "${!_limite}" =~ ^[0-9]+$ ]] && [ "${!_limite}" -gt 0 ] \
    || { echo "erro: $_limite precisa ser um número inteiro de segundos, não '${!_limite}'" >&2; exit 2; }
done
unset _limite

# Option parsing shared by the scripts: a bad argument shows the usage ($uso)
# and ends with exit status 2; an option that takes a value must have one
# (precisa_valor $# "$1").
erro_uso() { echo "${uso:-}" >&2; [ $# -eq 0 ] || echo "erro: $*" >&2; exit 2; }
precisa_valor() { [ "$1" -ge 2 ] || erro_uso "$2 precisa de um valor"; }

# "FALHA [name]: message" on standard error, exit status 1. Callers set nome.
falha() { echo "FALHA [${nome:-$(basename "$0")}]: $*" >&2; exit 1; }

agora_ms() { date +%s%3N; }

# Whether PID is still a running child of this shell. bash collects its
# children by itself, so the PID of one that ended may already belong to any
# other process: only a PID checked here is ever signalled (sinaliza).
processo_nosso() {   # PID
  local stat
  [[ "${1:-}" =~ ^[1-9][0-9]*$ ]] || return 1
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"   # past the name, which may hold anything: STATE PPID ...
  local estado="${stat%% *}" resto="${stat#* }"
  local pai="${resto%% *}"
  [ "$estado" != Z ] && { [ "$pai" = "$$" ] || [ "$pai" = "$BASHPID" ]; }
}
sinaliza() {   # SINAL PID: the signal, only to a running child of this shell
  processo_nosso "$2" && kill "-$1" "$2" 2>/dev/null
}

# Waits until the command given holds, at most the named limit.
espera() {   # LIMITE_NOME "what is awaited" COMMAND [args...]
  local limite="$1" oque="$2"; shift 2
  local fim=$(( $(agora_ms) + ${!limite} * 1000 ))
  until "$@"; do
    [ "$(agora_ms)" -lt "$fim" ] || falha "$oque: não aconteceu em ${!limite}s (aumente $limite)"
    sleep 0.02
  done
}

# The emulator, with its port link at PORTA and its output in SAIDA; returns
# once the link exists (the emulator makes it last, so its control FIFO and
# ledger are ready by then). Sets sim_pid.
lanca_emulador() {   # EMULADOR PORTA SAIDA [its other arguments...]
  local emulador="$1" porta="$2" saida="$3"; shift 3
  "$emulador" --porta "$porta" "$@" >"$saida" 2>&1 &
  sim_pid=$!
  _emulador_saida="$saida"
  espera LIMITE_PORTA_S "o emulador abrir a porta $porta" _porta_pronta "$porta"
}
_porta_pronta() {
  [ -L "$1" ] && return 0
  if ! processo_nosso "$sim_pid"; then
    cat "$_emulador_saida" >&2
    falha "o emulador terminou antes de abrir a porta"
  fi
  return 1
}

# Sends command lines to the emulator's control FIFO and returns once it has
# run them all: the lines are followed by a "sinal" whose file it creates.
_sinais=0
comanda_emulador() {   # CONTROLE LINHAS
  local controle="$1" linhas="$2"
  _sinais=$((_sinais + 1))
  local sinal="$controle.sinal$_sinais"
  # A FIFO with nobody reading would block the write for ever.
  processo_nosso "$sim_pid" || falha "o emulador não está rodando (comando: $linhas)"
  printf '%s\nsinal %s\n' "$linhas" "$sinal" > "$controle"
  espera LIMITE_COMANDO_S "o emulador executar \"$linhas\"" test -e "$sinal"
  rm -f "$sinal"
}

# The program, started in PASTA (the folder it reads caminho.ini from), its
# output appended to SAIDA ("-" leaves it on this script's outputs); ZENTROQ_ENVOLTORIO
# goes in front of it ("valgrind -q", "gdb -batch -ex run --args"). The
# environment is the caller's. Sets prog_pid.
lanca_programa() {   # PASTA SAIDA PROGRAMA [arguments...]
  local pasta="$1" saida="$2"; shift 2
  if [ "$saida" = - ]; then
    _programa "$pasta" "$@" &
  else
    _programa "$pasta" "$@" >>"$saida" 2>&1 &
  fi
  prog_pid=$!
}
_programa() {
  cd "$1"
  shift
  # shellcheck disable=SC2086
  exec ${ZENTROQ_ENVOLTORIO:-} "$@"
}

# Ends a process as a service stop does: SIGTERM, then at most LIMITE_FIM_S.
# One still running after that is a failure: its threads' stacks are shown
# and kept in PILHAS, and it is killed. Otherwise sets parada_ms (how long it
# took to end) and parada_rc (its exit status). The process must be a child
# of this shell.
para_processo() {   # PID QUEM PILHAS
  local pid="$1" quem="$2" pilhas="$3"
  local inicio
  inicio="$(agora_ms)"
  local fim=$((inicio + LIMITE_FIM_S * 1000))
  sinaliza TERM "$pid" || true
  while processo_nosso "$pid"; do
    if [ "$(agora_ms)" -ge "$fim" ]; then
      mostra_pilhas "$pid" "$quem" "$pilhas"
      sinaliza KILL "$pid" || true
      wait "$pid" 2>/dev/null || true
      falha "$quem não terminou ${LIMITE_FIM_S}s depois do SIGTERM (aumente LIMITE_FIM_S)"
    fi
    sleep 0.02
  done
  parada_ms=$(( $(agora_ms) - inicio ))
  parada_rc=0
  wait "$pid" || parada_rc=$?
}

mostra_pilhas() {   # PID QUEM ARQUIVO
  if command -v gdb >/dev/null; then
    gdb -p "$1" -batch -ex 'thread apply all bt' >"$3" 2>&1 || true
    echo "== pilhas das threads: $2 (pid $1), completas em $3" >&2
    grep -E '^(Thread|#)' "$3" | head -150 >&2 || true
  else
    echo "(gdb não está instalado: sem as pilhas das threads; $2, pid $1)" >&2
  fi
}
