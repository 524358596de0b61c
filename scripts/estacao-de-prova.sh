# Sourced by scripts/soak and scripts/queda, never run by itself: a station
# in a sandbox of its own (database, settings files, program and library
# copies, pseudo-terminal, fixed time zone and regional settings), the
# concentrator emulator producing random fuelings on the demo nozzles, the
# program run offscreen with the test aids, and the closing comparison of
# the emulator's ledger with the stored fuelings.
#
# The caller sets before sourcing: nome (for messages and the sandbox name).
# Pacing constants a caller or the environment may override:
PROVA_INICIO_S="${PROVA_INICIO_S:-10}"   # the emulator making its port
PROVA_FIM_S="${PROVA_FIM_S:-20}"         # the program ending after SIGTERM

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
caixa="" sim_pid="" prog_pid="" manter=0
declare -a ao_sair=()   # extra clean-up commands, run before the sandbox goes

prova_falha() { echo "FALHA [$nome]: $*" >&2; exit 1; }
# An unforeseen failing command names itself instead of ending the run silently.
trap 'echo "FALHA [$nome]: linha $LINENO: $BASH_COMMAND" >&2' ERR

prova_encerra() {
  local rc=$?
  trap - EXIT INT TERM
  [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && wait "$sim_pid" 2>/dev/null || true
  local c
  for c in "${ao_sair[@]}"; do eval "$c" || true; done
  if [ -n "$caixa" ]; then
    if [ "$manter" = 1 ]; then
      echo "sandbox mantido em $caixa" >&2
    else
      [ $rc -eq 0 ] || echo "(--manter guarda o sandbox para inspeção)" >&2
      rm -rf "$caixa"
    fi
  fi
  exit $rc
}

# The binaries, built in the given build folder unless told not to build.
prova_binarios() {   # DIR CONSTROI(0|1) [extra targets...]
  local dir="$1" constroi="$2"; shift 2
  case "$dir" in /*) ;; *) dir="$raiz/$dir" ;; esac
  if [ "$constroi" = 1 ]; then
    "$raiz/scripts/deps"
    cmake -S "$raiz" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" -j"$(nproc)" --target zentroq Torvadanix torvadanix-sim "$@" >/dev/null
  fi
  bin="$dir/bin"
  local f
  for f in zentroq libTorvadanix.so torvadanix-sim "$@"; do
    [ -e "$bin/$f" ] || prova_falha "$bin/$f não existe (construa-o ou tire --sem-construir)"
  done
}

# The sandbox and the environment the program and the emulator see.
prova_caixa() {
  caixa="$(mktemp -d "${TMPDIR:-/tmp}/$nome.XXXXXX")"
  export TZ=America/Sao_Paulo LANG=pt_BR.UTF-8 LC_ALL= LANGUAGE= QT_QPA_PLATFORM=offscreen
  export HOME="$caixa/home" XDG_CONFIG_HOME="$caixa/home/.config" XDG_RUNTIME_DIR="$caixa/home/run"
  mkdir -p "$caixa/dados" "$caixa/programa" "$HOME/.config" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset ZENTROQ_ALIASES DISPLAY WAYLAND_DISPLAY ZENTROQ_DIALOGOS_RESPOSTAS
  install -m 755 "$bin/zentroq" "$caixa/programa/zentroq"
  install -m 755 "$bin/libTorvadanix.so" "$caixa/programa/libTorvadanix.so"
  printf '[POSTO]\r\nUSA_FID=N\r\n' > "$caixa/programa/BralvexECF.INI"
  dialogos="$caixa/dialogos.txt"
  : > "$dialogos"
}

# isql against the station database, by whatever name reaches it.
prova_isql() {   # CONEXAO isql-args...
  local conexao="$1"; shift
  isql-fb -q -bail -ch UTF8 -u SYSDBA -p masterkey "$@" "$conexao" 2>&1 \
    | grep -v -e 'SQL warning code = 301' -e 'DATE data type is now called TIMESTAMP'
}

# The demo station, with status publishing on (unless status_bombas=N) so
# that every tick runs it.
prova_ajusta_banco() {   # CONEXAO [async]
  # Without forced writes every one of the tick's status updates would wait
  # for the disk, which on a shared machine makes a long run take hours; the
  # program's work is the same either way.
  if [ "${2:-}" = async ]; then
    gfix -user SYSDBA -password masterkey -write async "$1" || prova_falha "gfix não desligou a escrita forçada de $1"
  fi
  printf "SET SQL DIALECT 1;\nUPDATE ParaPosto SET visualizastatusbomba = '%s';\nCOMMIT;\n" "${status_bombas:-S}" > "$caixa/ajustes.sql"
  prova_isql "$1" -i "$caixa/ajustes.sql" >&2 || true
  sequencia_inicial="$(printf 'SET HEADING OFF;\nSELECT SequenciaAbast FROM ParaPosto;\n' > "$caixa/seq.sql"
                       prova_isql "$1" -i "$caixa/seq.sql" | tr -d ' \r' | grep -E '^[0-9]+$' | head -1)"
  [ -n "$sequencia_inicial" ] || prova_falha "não foi possível ler ParaPosto.SequenciaAbast"
}

# The concentrator: the demo nozzles, the extra scenario lines given, then
# COUNT random fuelings (none for 0) one every INTERVAL ms, with the line
# faults given.
prova_emulador() {   # COUNT INTERVAL_MS FALHAS SEMENTE [EXTRA-LINES]
  local roteiro="$caixa/emulador.cenario"
  cp "$raiz/data/demo-concentrador.txt" "$roteiro"
  printf '\n%s\n' "${5:-}" >> "$roteiro"
  [ "$1" -eq 0 ] || printf 'aleatorio %s %s\n' "$1" "$2" >> "$roteiro"
  livro="$caixa/emulador.livro"
  local args=(--porta "$caixa/COM1" --controle "$caixa/COM1.ctl" --cenario "$roteiro" --livro "$livro" --semente "$4")
  [ -n "$3" ] && [ "$3" != nenhuma ] && args+=(--falhas "$3")
  "$bin/torvadanix-sim" "${args[@]}" >"$caixa/emulador.saida" 2>&1 &
  sim_pid=$!
  local fim=$((SECONDS + PROVA_INICIO_S))
  until [ -e "$caixa/COM1" ]; do
    kill -0 "$sim_pid" 2>/dev/null || { cat "$caixa/emulador.saida" >&2; prova_falha "o emulador terminou antes de abrir a porta"; }
    [ $SECONDS -lt $fim ] || prova_falha "o emulador não abriu a porta em ${PROVA_INICIO_S}s (aumente PROVA_INICIO_S)"
    sleep 0.05
  done
}

prova_programa() {   # POLLING_MS
  (
    cd "$caixa"
    export TORVADANIX_COM1="$caixa/COM1" ZENTROQ_POLLING_MS="$1" ZENTROQ_DIALOGOS="$dialogos"
    # shellcheck disable=SC2086
    exec ${ZENTROQ_ENVOLTORIO:-} "$caixa/programa/zentroq"
  ) >"$caixa/zentroq.saida" 2>&1 &
  prog_pid=$!
}

prova_vivo() {
  kill -0 "$prog_pid" 2>/dev/null && return 0
  local rc=0
  wait "$prog_pid" || rc=$?
  prog_pid=""
  tail -20 "$caixa/zentroq.saida" >&2
  prova_falha "o programa terminou sozinho (status $rc) antes do fim"
}

# Counts from the ledger and the activity log, cheap enough to take often.
prova_livro() { awk -F';' -v e="$1" '$1 == e { n++ } END { print n + 0 }' "$livro" 2>/dev/null || echo 0; }
prova_linhas_log() { { cat "$caixa"/programa/LogZentroq* 2>/dev/null || true; } | wc -l; }

# Ends the program as a service stop does. A program still there after
# PROVA_FIM_S is a fault: its threads' stacks are kept and shown.
prova_para_programa() {
  kill -TERM "$prog_pid"
  local fim=$((SECONDS + PROVA_FIM_S)) rc=0
  while kill -0 "$prog_pid" 2>/dev/null; do
    if [ $SECONDS -ge $fim ]; then
      if command -v gdb >/dev/null; then
        gdb -p "$prog_pid" -batch -ex 'thread apply all bt' >"$caixa/pendurado.txt" 2>&1 || true
        echo "== pilhas do programa pendurado ($caixa/pendurado.txt)" >&2
        grep -E '^(Thread|#)' "$caixa/pendurado.txt" | head -80 >&2
      fi
      kill -KILL "$prog_pid" 2>/dev/null || true
      wait "$prog_pid" 2>/dev/null || true
      prog_pid=""
      prova_falha "o programa não terminou ${PROVA_FIM_S}s depois do SIGTERM (aumente PROVA_FIM_S)"
    fi
    sleep 0.1
  done
  wait "$prog_pid" || rc=$?
  prog_pid=""
  [ $rc -eq 0 ] || { tail -20 "$caixa/zentroq.saida" >&2; prova_falha "o programa terminou com status $rc depois do SIGTERM"; }
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
}

# The emulator's ledger against MvAbast. A fueling is found by its ID and the
# sequence it must have been stored under (the sequence goes up after every
# ID 9999, so IDs repeat across a long run); the time is not compared, as the
# storage moves a fueling on by whole seconds when its nozzle already has one
# at that second. A stored row that repeats a fueling (same ID, nozzle,
# litres and date) under another sequence counts as a duplicate; a row that
# matches none counts as foreign.
# Sets: produzidos entregues gravados faltando duplicados divergentes estranhos
prova_compara() {   # CONEXAO
  local data="lpad(extract(day from m.Data),2,'0')||'/'||lpad(extract(month from m.Data),2,'0')||'/'||extract(year from m.Data)"
  cat > "$caixa/mvabast.sql" <<EOF
SET HEADING OFF;
SELECT 'linha;' || m.Sequencia || ';' || m.Id || ';' || coalesce(b.CodConcentrador, '?') || ';' || m.Litragem || ';' || $data || ';' || m.Hora
  FROM MvAbast m LEFT JOIN Bombas b ON b.CodBico = m.CodBico;
EOF
  prova_isql "$1" -i "$caixa/mvabast.sql" | sed -n 's/^linha;//p' | tr -d '\r ' > "$caixa/mvabast.txt"
  local r
  r="$(awk -F';' -v s0="$sequencia_inicial" -v relatorio="$caixa/divergencias.txt" '
    function hex(t,   i, c, v) { v = 0; t = toupper(t)
      for (i = 1; i <= length(t); i++) { c = index("0123456789ABCDEF", substr(t, i, 1)); if (!c) return -1; v = v * 16 + c - 1 }
      return v }
    function cod(n) { return sprintf("%03d", n) }
    FNR == NR { # MvAbast: seq;id;codconc;litros;data;hora
      g++; k = $1 ";" $2; linha[k]++; bd[k] = $3 ";" sprintf("%.3f", $4) ";" $5
      solto[$2 ";" $3 ";" sprintf("%.3f", $4) ";" $5]++; next }
    $1 == "entregue" { e++; next }
    $1 != "produzido" { next }
    { p++; seq = s0 + noves; if ($3 + 0 == 9999) noves++
      k = seq ";" ($3 + 0); esperado = cod(hex($4)) ";" sprintf("%.3f", $5) ";" $8
      s = ($3 + 0) ";" esperado
      if (!(k in linha)) { f++; print "faltando: " $0 " (sequência " seq ")" > relatorio }
      else if (bd[k] != esperado) { d++; print "divergente: " $0 " (sequência " seq "), gravado " bd[k] > relatorio }
      else usado[k] = 1
      if (solto[s] > 1) { dup++; print "duplicado " solto[s] "x: " $0 > relatorio } }
    END { for (k in linha) { if (linha[k] > 1) dup += linha[k] - 1; if (!(k in usado)) x++ }
      printf "%d %d %d %d %d %d %d\n", p, e, g, f, dup, d, x - d }
  ' "$caixa/mvabast.txt" "$livro")"
  read -r produzidos entregues gravados faltando duplicados divergentes estranhos <<<"$r"
  [ -s "$caixa/divergencias.txt" ] && { echo "== divergências (as primeiras)" >&2; head -20 "$caixa/divergencias.txt" >&2; }
  return 0
}
