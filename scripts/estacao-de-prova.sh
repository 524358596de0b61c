# A station in a sandbox of its own (database, settings files, program and
# library copies, pseudo-terminal, fixed time zone and regional settings), a
# database server of its own when asked for, the concentrator emulator
# producing random fuelings on the demo nozzles, the program run offscreen
# with the test aids, and the closing comparison of the emulator's ledger
# with the stored fuelings. Built on lancador.sh, whose time limits and
# strict stop it shares. Sourced by scripts/soak, scripts/queda, scripts/caos,
# scripts/perfil-tick, scripts/paradas and the scenarios'
# tests/cenarios/roda-cenario, never run by itself.
#
# The caller sets before sourcing: nome (for messages and the sandbox name).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "uso: source $(basename "$0")   (biblioteca dos scripts; não se executa sozinha)"
  case "${1:-}" in -h|--help) exit 0 ;; *) exit 2 ;; esac
fi
# shellcheck source=scripts/lancador.sh
source "$(dirname "${BASH_SOURCE[0]}")/lancador.sh"
SERVIDOR_INICIO_S="${SERVIDOR_INICIO_S:-20}"  # the database server answering on its port

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
caixa="" sim_pid="" prog_pid="" srv_pid="" manter=0
dica_manter="--manter guarda o sandbox para inspeção"
declare -a ao_sair=()   # extra clean-up commands, run before the sandbox goes

# An unforeseen failing command names itself instead of ending the run silently.
trap 'echo "FALHA [$nome]: linha $LINENO: $BASH_COMMAND" >&2' ERR

# The EXIT trap: whatever is still running here at the end was left behind
# by a failure (the verdict was given already), so it is simply killed.
prova_encerra() {
  local rc=$?
  trap - EXIT INT TERM
  [ -n "$prog_pid" ] && sinaliza KILL "$prog_pid" || true
  [ -n "$sim_pid" ] && sinaliza KILL "$sim_pid" || true
  [ -n "$sim_pid" ] && wait "$sim_pid" 2>/dev/null || true
  local c
  for c in "${ao_sair[@]}"; do eval "$c" || true; done
  if [ -n "$caixa" ]; then
    if [ "$manter" = 1 ]; then
      echo "sandbox mantido em $caixa" >&2
    else
      [ $rc -eq 0 ] || echo "($dica_manter)" >&2
      rm -rf "$caixa"
    fi
  fi
  exit $rc
}

# The binaries, built in the given build folder unless told not to build.
# Sets bin, programa, biblioteca and emulador.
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
    [ -e "$bin/$f" ] || falha "$bin/$f não existe (construa-o ou tire --sem-construir)"
  done
  programa="$bin/zentroq" biblioteca="$bin/libTorvadanix.so" emulador="$bin/torvadanix-sim"
}

# The sandbox and the environment the program and the emulator see: copies
# of the program and the library, BralvexECF.INI beside them (USA_FID as
# given, N by default), an empty dialog file.
prova_caixa() {   # [USA_FID]
  caixa="$(mktemp -d "${TMPDIR:-/tmp}/$nome.XXXXXX")"
  export TZ=America/Sao_Paulo LANG=pt_BR.UTF-8 LC_ALL= LANGUAGE= QT_QPA_PLATFORM=offscreen
  export HOME="$caixa/home" XDG_CONFIG_HOME="$caixa/home/.config" XDG_RUNTIME_DIR="$caixa/home/run"
  mkdir -p "$caixa/dados" "$caixa/programa" "$HOME/.config" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset ZENTROQ_ALIASES DISPLAY WAYLAND_DISPLAY ZENTROQ_DIALOGOS_RESPOSTAS
  install -m 755 "$programa" "$caixa/programa/zentroq"
  install -m 755 "$biblioteca" "$caixa/programa/libTorvadanix.so"
  printf '[POSTO]\r\nUSA_FID=%s\r\n' "${1:-N}" > "$caixa/programa/BralvexECF.INI"
  dialogos="$caixa/dialogos.txt"
  : > "$dialogos"
  # Where the program keeps its logs, journal and quarantine; a caller that
  # gives it another folder sets this after prova_caixa.
  pasta_dados="$caixa/programa"
}

# The files the program keeps under NAME* in its data folder (and in its own
# folder, where a program that was not told of another one keeps them).
prova_arquivos() {   # NAME
  local f
  for f in "$pasta_dados/$1"*; do [ -e "$f" ] && echo "$f"; done
  [ "$pasta_dados" = "$caixa/programa" ] && return 0
  for f in "$caixa/programa/$1"*; do [ -e "$f" ] && echo "$f"; done
  return 0
}

# A database server of the sandbox's own: a configuration and user database
# of its own, run as whoever runs the script on a free loopback port, so the
# machine's server and its password are neither used nor touched. Sets srv,
# porta; prova_servidor_inicia / prova_servidor_para start and kill it.
prova_servidor() {
  local servidor=/usr/sbin/firebird instalacao=/usr/lib/x86_64-linux-gnu/firebird/3.0
  [ -x "$servidor" ] && [ -d "$instalacao/plugins" ] \
    || falha "o servidor de banco de dados não está instalado ($servidor): pacote firebird3.0-server (scripts/deps)"
  srv="$caixa/servidor" srv_programa="$servidor"
  mkdir -p "$srv/lock" "$srv/tmp"
  local item p
  for item in UDF firebird.msg lib plugins plugins.conf fbtrace.conf; do ln -s "$instalacao/$item" "$srv/$item"; done
  # The character sets' module is copied, not linked: the server resolves a
  # linked one to outside its root, and the station's WIN1252 texts are then
  # "not installed" for every remote client.
  mkdir "$srv/intl" && cp -L "$instalacao"/intl/* "$srv/intl/"
  porta=""
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then porta=$p; break; fi
  done
  [ -n "$porta" ] || falha "nenhuma porta livre em 127.0.0.1"
  printf 'RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %s\nSecurityDatabase = %s\nUdfAccess = None\n' \
    "$porta" "$srv/security3.fdb" > "$srv/firebird.conf"
  : > "$srv/databases.conf"
  servidor_env=(env FIREBIRD="$srv" FIREBIRD_LOCK="$srv/lock" FIREBIRD_TMP="$srv/tmp")
  printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey';\nCREATE USER SYSDBA PASSWORD 'masterkey';\nCOMMIT;\n" \
    "$srv/security3.fdb" | "${servidor_env[@]}" isql-fb -q -bail >/dev/null || falha "não foi possível criar a base de usuários do servidor"
  ao_sair+=('prova_servidor_para')
}

prova_servidor_inicia() {
  ( cd "$srv" && exec "${servidor_env[@]}" "$srv_programa" -p "$porta" ) >>"$caixa/servidor.saida" 2>&1 &
  srv_pid=$!
  local fim=$((SECONDS + SERVIDOR_INICIO_S))
  until (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; do
    processo_nosso "$srv_pid" || { cat "$caixa/servidor.saida" >&2; falha "o servidor terminou ao iniciar"; }
    [ $SECONDS -lt $fim ] || falha "o servidor não atendeu na porta $porta em ${SERVIDOR_INICIO_S}s (aumente SERVIDOR_INICIO_S)"
    sleep 0.1
  done
}

# Killed, as a crash or a pulled cable leaves it: no goodbye to its clients.
prova_servidor_para() {
  [ -n "$srv_pid" ] || return 0
  sinaliza KILL "$srv_pid" || true
  wait "$srv_pid" 2>/dev/null || true
  srv_pid=""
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
    gfix -user SYSDBA -password masterkey -write async "$1" || falha "gfix não desligou a escrita forçada de $1"
  fi
  printf "SET SQL DIALECT 1;\nUPDATE ParaPosto SET visualizastatusbomba = '%s';\nCOMMIT;\n" "${status_bombas:-S}" > "$caixa/ajustes.sql"
  prova_isql "$1" -i "$caixa/ajustes.sql" >&2 || true
  sequencia_inicial="$(printf 'SET HEADING OFF;\nSELECT SequenciaAbast FROM ParaPosto;\n' > "$caixa/seq.sql"
                       prova_isql "$1" -i "$caixa/seq.sql" | tr -d ' \r' | grep -E '^[0-9]+$' | head -1)"
  [ -n "$sequencia_inicial" ] || falha "não foi possível ler ParaPosto.SequenciaAbast"
}

# The emulator on the sandbox's port COM1, with the arguments given; the
# ledger is $livro. Returns once the port is there.
prova_inicia_emulador() {   # [the emulator's other arguments...]
  livro="$caixa/emulador.livro"
  lanca_emulador "$emulador" "$caixa/COM1" "$caixa/emulador.saida" --livro "$livro" "$@"
}

# The concentrator: the demo nozzles, the extra scenario lines given, then
# COUNT random fuelings (none for 0) one every INTERVAL ms, with the line
# faults given. Commands go to it through comanda_emulador "$caixa/COM1.ctl".
prova_emulador() {   # COUNT INTERVAL_MS FALHAS SEMENTE [EXTRA-LINES]
  local roteiro="$caixa/emulador.cenario"
  cp "$raiz/data/demo-concentrador.txt" "$roteiro"
  printf '\n%s\n' "${5:-}" >> "$roteiro"
  [ "$1" -eq 0 ] || printf 'aleatorio %s %s\n' "$1" "$2" >> "$roteiro"
  local args=(--controle "$caixa/COM1.ctl" --cenario "$roteiro" --semente "$4")
  [ -n "$3" ] && [ "$3" != nenhuma ] && args+=(--falhas "$3")
  prova_inicia_emulador "${args[@]}"
}

# The program in the sandbox, with the test aids: the polling interval given,
# dialogs written to $dialogos and answered at once. Its output is appended,
# so a program started again keeps the earlier runs' output.
prova_programa() {   # POLLING_MS [the program's arguments...]
  local polling="$1"; shift
  # Every sandbox uses port 1 on its own emulator: its own lock folder too.
  TORVADANIX_COM1="$caixa/COM1" ZENTROQ_POLLING_MS="$polling" ZENTROQ_DIALOGOS="$dialogos" \
  ZENTROQ_PASTA_TRAVAS="$caixa" \
    lanca_programa "$caixa" "$caixa/zentroq.saida" "$caixa/programa/zentroq" "$@"
}

prova_vivo() {
  processo_nosso "$prog_pid" && return 0
  local rc=0
  wait "$prog_pid" || rc=$?
  prog_pid=""
  tail -40 "$caixa/zentroq.saida" >&2
  falha "o programa terminou sozinho (status $rc) antes do fim"
}

# Counts from the ledger and the activity log, cheap enough to take often.
prova_livro() { awk -F';' -v e="$1" '$1 == e { n++ } END { print n + 0 }' "$livro" 2>/dev/null || echo 0; }
prova_linhas_log() { prova_arquivos LogZentroq | { xargs -r -d '\n' cat 2>/dev/null || true; } | wc -l; }

# Ends the program as a service stop does, then the emulator, each within
# LIMITE_FIM_S (lancador.sh's one verdict: past it, stacks and a failure).
# The program's stop time is left in parada_ms.
prova_para_programa() {
  para_processo "$prog_pid" "o programa" "$caixa/pilhas-programa.txt"
  prog_pid=""
  local ms=$parada_ms
  [ "$parada_rc" -eq 0 ] || { tail -40 "$caixa/zentroq.saida" >&2; falha "o programa terminou com status $parada_rc depois do SIGTERM"; }
  # Every stop is explained: the error log's last stop line names this shell
  # (kill is a builtin: the signal comes from the shell itself).
  local erros ultima
  erros="$(prova_arquivos LogErroConcentrador | head -1)"
  ultima="$( { [ -n "$erros" ] && tr -d '\r' < "$erros" | grep 'Parada pedida: ' | tail -1; } || true)"
  [[ "$ultima" == *"Parada pedida: SIGTERM enviado pelo processo $BASHPID "* ]] \
    || falha "o log de erros não diz quem pediu a parada (processo $BASHPID); última linha de parada: '${ultima}'"
  para_processo "$sim_pid" "o emulador" "$caixa/pilhas-emulador.txt"
  sim_pid=""
  [ "$parada_rc" -eq 0 ] || { tail -20 "$caixa/emulador.saida" >&2; falha "o emulador terminou com status $parada_rc depois do SIGTERM"; }
  parada_ms=$ms
}

# The emulator's ledger against MvAbast. A fueling is found by its ID and the
# sequence it must have been stored under: the sequence goes up whenever the
# IDs start again, after every ID 9999 and after the concentrator's own
# numbering restarted (an ID that does not go up), so IDs repeat across a
# long run; the time is not compared, as the storage moves a fueling on by
# whole seconds when its nozzle already has one at that second. A stored row
# that repeats a fueling (same ID, nozzle, litres and date) under another
# sequence counts as a duplicate; a fueling stored only under a sequence
# other than its own counts as different; a row that matches none counts as
# foreign.
# With a quarantine file, a fueling not stored but found there (by ID and
# nozzle) counts as quarantined instead of missing; a quarantine line that
# names no missing fueling counts apart.
# Sets: produzidos entregues gravados faltando duplicados divergentes estranhos
#       quarentenados quarentena_sem_par
prova_compara() {   # CONEXAO [QUARENTENA]
  local data="lpad(extract(day from m.Data),2,'0')||'/'||lpad(extract(month from m.Data),2,'0')||'/'||extract(year from m.Data)"
  cat > "$caixa/mvabast.sql" <<EOF
SET HEADING OFF;
SELECT 'linha;' || m.Sequencia || ';' || m.Id || ';' || coalesce(b.CodConcentrador, '?') || ';' || m.Litragem || ';' || $data || ';' || m.Hora
  FROM MvAbast m LEFT JOIN Bombas b ON b.CodBico = m.CodBico;
EOF
  prova_isql "$1" -i "$caixa/mvabast.sql" | sed -n 's/^linha;//p' | tr -d '\r ' > "$caixa/mvabast.txt"
  # The quarantine as "id;nozzle" lines, the nozzle as the concentrator's hex.
  : > "$caixa/quarentena.txt"
  if [ -n "${2:-}" ] && [ -s "$2" ]; then
    tr -d '\r' < "$2" | sed -nE 's/.*\| ID ([0-9]+) \| Bico ([^ |]*) \|.*/\1;\2/p' > "$caixa/quarentena.txt"
  fi
  : > "$caixa/divergencias.txt"
  local r
  r="$(awk -F';' -v s0="$sequencia_inicial" -v relatorio="$caixa/divergencias.txt" '
    function hex(t,   i, c, v) { v = 0; t = toupper(t)
      for (i = 1; i <= length(t); i++) { c = index("0123456789ABCDEF", substr(t, i, 1)); if (!c) return -1; v = v * 16 + c - 1 }
      return v }
    function cod(n) { return sprintf("%03d", n) }
    FILENAME ~ /quarentena\.txt$/ { q[($1 + 0) ";" toupper($2)]++; nq++; next }
    FILENAME ~ /mvabast\.txt$/ { # seq;id;codconc;litros;data;hora
      g++; k = $1 ";" $2; linha[k]++; bd[k] = $3 ";" sprintf("%.3f", $4) ";" $5
      solto[$2 ";" $3 ";" sprintf("%.3f", $4) ";" $5]++; next }
    $1 == "entregue" { e++; next }
    $1 != "produzido" { next }
    { p++; id = $3 + 0; if (anterior && id <= anterior) voltas++; anterior = id; seq = s0 + voltas
      k = seq ";" id; esperado = cod(hex($4)) ";" sprintf("%.3f", $5) ";" $8
      s = id ";" esperado; kq = id ";" toupper($4)
      # The row under the expected key must hold this fueling and not have
      # been claimed by an earlier one (a numbering restart reuses keys).
      if ((k in linha) && !(k in usado) && bd[k] == esperado) usado[k] = 1
      else if (solto[s] > 0) { d++; print "outra sequência: " $0 " (esperada " seq ")" > relatorio }
      else if (q[kq] > 0) { q[kq]--; qq++; print "quarentena: " $0 > relatorio }
      else { f++; print "faltando: " $0 " (sequência " seq ")" > relatorio }
      if (solto[s] > 1) { dup++; print "duplicado " solto[s] "x: " $0 > relatorio } }
    END { for (k in linha) { if (linha[k] > 1) dup += linha[k] - 1; if (!(k in usado)) x++ }
      printf "%d %d %d %d %d %d %d %d %d\n", p, e, g, f, dup, d, x - d, qq, nq - qq }
  ' "$caixa/quarentena.txt" "$caixa/mvabast.txt" "$livro")"
  read -r produzidos entregues gravados faltando duplicados divergentes estranhos quarentenados quarentena_sem_par <<<"$r"
  if grep -qv '^quarentena: ' "$caixa/divergencias.txt"; then
    echo "== divergências (as primeiras)" >&2
    { grep -v '^quarentena: ' "$caixa/divergencias.txt" | head -20 >&2; } || true
  fi
  return 0
}

# What the operator saw: each distinct dialog and error-log line once, with
# how many times it came; digits in error lines stand for dates, times, IDs.
prova_resumo_operador() {   # [HOW-MANY distinct lines, default 12]
  local n="${1:-12}" erros
  echo "$nome: o operador viu $(grep -c . "$dialogos" || true) diálogos:"
  # Only the first lines are shown: a pipe cut short is not a failure.
  { tr -d '\r' < "$dialogos" | sort | uniq -c | sort -rn | head -"$n" | sed 's/^/  /'; } || true
  erros="$(prova_arquivos LogErroConcentrador | head -1)"
  echo "$nome: $( { [ -n "$erros" ] && grep -c . "$erros" 2>/dev/null || echo 0; } ) linhas no log de erros:"
  if [ -n "$erros" ] && [ -s "$erros" ]; then
    { tr -d '\r' < "$erros" | sed -E 's#^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9:]{8} ##; s/[0-9]+/N/g' | sort | uniq -c | sort -rn | head -"$n" | sed 's/^/  /'; } || true
    echo "  (primeira: $(head -1 "$erros" | tr -d '\r' | cut -c1-17); última: $(tail -1 "$erros" | tr -d '\r' | cut -c1-17))"
  fi
}
