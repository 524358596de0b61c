/*
 * Attaches to a Firebird database through the client API, runs statements and keeps at most one
 * explicit transaction. Every client call goes through Chama: run inline for a local file, or on
 * the single TExecutor thread for a remote one, while the caller waits in steps, calls the waiting
 * hooks and may cancel or abandon the call. Executa prepares each SQL text once, keeps the
 * statements in a most-recently-used cache, binds QVariant parameters with Liga and reads rows
 * with ValorDe. Client errors become classified EErro values, and Falha marks the connection lost.
 */
#include "Conexao.h"

#include "Erro.h"
#include "Win1252.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <QTime>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The same dialect goes into the attach parameter block and into every prepare.
constexpr short Dialeto = 1;
// The one undefined-byte policy handed to every Windows-1252 conversion in this file, so text read
// and text written treat those bytes alike.
constexpr auto Bytes = Win1252::Indefinidos::Preservados;

// The engine counts days from 17 November 1858; QDate counts Julian days.
const qint64 DiaZero = QDate(1858, 11, 17).toJulianDay();

// ---- errors ---------------------------------------------------------------

bool Falhou(const ISC_STATUS* s)
{
    // The vector starts with an isc_arg_gds tag (1) and its code; a zero code means success even
    // when warnings follow.
    return s[0] == 1 && s[1] != 0;
}

QList<qint64> CodigosDe(const ISC_STATUS* s)
{
    QList<qint64> codigos;
    // Each cluster is a type tag and one value, except isc_arg_cstring, which carries a length and
    // a pointer and so advances by two. Only isc_arg_gds codes are kept, and the walk stops at the
    // first warning so warnings never change the classification.
    for (const ISC_STATUS* p = s; *p != isc_arg_end;) {
        const ISC_STATUS tipo = *p++;
        if (tipo == isc_arg_warning)
            break;
        if (tipo == isc_arg_gds)
            codigos.append(*p);
        p += tipo == isc_arg_cstring ? 2 : 1;
    }
    return codigos;
}

// The engine's own text, every line the client formats from the status
// vector, joined on one line so that a log line stays one line.
EErro ErroDoCliente(const ISC_STATUS* status)
{
    QStringList linhas;
    char buffer[1024];
    const ISC_STATUS* p = status;
    // fb_interpret advances p over the vector and returns the length it wrote, zero at the end;
    // each line is decoded from Windows-1252 and blank ones are dropped.
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        const QString linha = Win1252::Decodifica(buffer, qsizetype(std::strlen(buffer))).trimmed();
        if (!linha.isEmpty())
            linhas.append(linha);
    }
    QString texto = linhas.join(QStringLiteral(" - "));
    if (texto.isEmpty())
        texto = QStringLiteral("Erro desconhecido do banco de dados");
    const QList<qint64> codigos = CodigosDe(status);
    // The sqlcode is taken from the whole vector; the gds codes decide the error's nature through
    // Classifica.
    return EErro(texto, TConexao::Classifica(codigos), codigos, int(isc_sqlcode(status)));
}

// ---- descriptors ----------------------------------------------------------

struct TDescritor {
    // Allocated with calloc and released with free, never with delete.
    XSQLDA* Da = nullptr;
    // Dados owns each column's data buffer and Indicadores the null flags; sqldata and sqlind
    // point into them, so neither may be resized after those pointers are set.
    std::vector<std::unique_ptr<char[]>> Dados;
    std::vector<ISC_SHORT> Indicadores;

    explicit TDescritor(int n = 1) { Aloca(n); }
    ~TDescritor() { std::free(Da); }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;

    void Aloca(int n)
    {
        std::free(Da);
        // At least one slot, so Da is never null. Reallocating drops every earlier sqlvar setting,
        // and the caller must describe again.
        n = std::max(n, 1);
        Da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        if (!Da)
            throw std::bad_alloc();
        Da->version = SQLDA_VERSION1;
        Da->sqln = ISC_SHORT(n);
    }
    // sqld is the count the engine reported; it can exceed sqln until Aloca runs and the statement
    // is described again.
    int N() const { return Da->sqld; }
    XSQLVAR& Var(int i) { return Da->sqlvar[i]; }
};

int TamanhoDoDado(const XSQLVAR& v)
{
    // The low bit of sqltype is the nullable flag and is masked off.
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
        // A varying value carries a 2-byte length before its sqllen bytes.
        return v.sqllen + 2;
    case SQL_TEXT:
        return v.sqllen;
    case SQL_SHORT:
        return sizeof(ISC_SHORT);
    case SQL_LONG:
        return sizeof(ISC_LONG);
    case SQL_INT64:
        return sizeof(ISC_INT64);
    case SQL_FLOAT:
        return sizeof(float);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return sizeof(double);
    case SQL_TIMESTAMP:
        return sizeof(ISC_TIMESTAMP);
    case SQL_TYPE_DATE:
        return sizeof(ISC_DATE);
    case SQL_TYPE_TIME:
        return sizeof(ISC_TIME);
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD:
        return sizeof(ISC_QUAD);
    case SQL_BOOLEAN:
        return 1;
    default:
        // Types not listed get at least 8 bytes.
        return std::max<int>(v.sqllen, 8);
    }
}

QMetaType TipoDe(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
        // A negative scale marks a scaled integer (NUMERIC or DECIMAL); it is read as double
        // through Escala.
        return v.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
    case SQL_INT64:
        return v.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::fromType<double>();
    case SQL_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_BOOLEAN:
        return QMetaType::fromType<bool>();
    case SQL_BLOB:
        // Subtype 1 is a text blob, decoded to a string; any other blob stays raw bytes.
        return v.sqlsubtype == 1 ? QMetaType::fromType<QString>() : QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

double Escala(qint64 valor, int escala)
{
    double d = double(valor);
    // One division by ten per step of scale: 12345 with scale -2 gives 123.45, within double
    // precision.
    for (int i = 0; i < -escala; ++i) d /= 10.0;
    return d;
}

QDateTime DataHora(const ISC_TIMESTAMP& t)
{
    // The engine's time unit is a ten-thousandth of a second; dividing by 10 gives milliseconds
    // and drops the last digit. Date 0 is 17 November 1858.
    return QDateTime(QDate::fromJulianDay(DiaZero + t.timestamp_date),
                     QTime::fromMSecsSinceStartOfDay(int(t.timestamp_time / 10)));
}

ISC_TIMESTAMP CarimboDe(const QDate& data, const QTime& hora)
{
    ISC_TIMESTAMP t;
    t.timestamp_date = ISC_DATE(data.toJulianDay() - DiaZero);
    // An invalid time is sent as midnight.
    t.timestamp_time = hora.isValid() ? ISC_TIME(hora.msecsSinceStartOfDay()) * 10 : 0;
    return t;
}

// ---- prepared statements --------------------------------------------------

struct TComando {
    isc_stmt_handle H = 0;
    int Tipo = 0;  // isc_info_sql_stmt_*
    TDescritor Entrada;
    TDescritor Saida;
    QStringList Campos;
    QList<QMetaType> Tipos;

    // SELECT ... FOR UPDATE returns rows but is not read-only, so it never runs in a read-only
    // transaction.
    bool RetornaLinhas() const { return Tipo == isc_info_sql_stmt_select || Tipo == isc_info_sql_stmt_select_for_upd; }
    bool SomenteLeitura() const { return Tipo == isc_info_sql_stmt_select; }
};

void Libera(isc_stmt_handle& h)
{
    if (!h)
        return;
    ISC_STATUS_ARRAY s;
    isc_dsql_free_statement(s, &h, DSQL_drop);
    // A statement of an attachment that is gone cannot be dropped; the
    // client frees it with the attachment.
    h = 0;
}

int InfoInteiro(const char* p, int n)
{
    // Info replies store integers little-endian in n bytes; isc_vax_integer reads them in that
    // order.
    return int(isc_vax_integer(p, short(n)));
}

}  // namespace

// ---------------------------------------------------------------------------

// The one thread that calls the client for a remote attachment. It inherits
// the creating thread's signal mask, so the stop signals stay blocked in it.
class TConexao::TExecutor {
public:
    // The thread starts at construction and sleeps until Inicia hands it work.
    TExecutor() : Thread_([this] { Laco(); }) {}
    ~TExecutor()
    {
        {
            std::lock_guard l(M_);
            // Set under the lock so Laco's wait sees it; work already handed over still runs
            // before the loop returns.
            Fim_ = true;
        }
        CvTrabalho_.notify_all();
        if (Thread_.joinable())
            Thread_.join();
    }
    TExecutor(const TExecutor&) = delete;
    TExecutor& operator=(const TExecutor&) = delete;

    // Feito_ is cleared before the wake-up, so Aguarda cannot mistake the previous call's end for
    // this one. Only one item is held at a time; Chama's Ocupada_ keeps a second from replacing
    // it.
    void Inicia(std::function<void()> f)
    {
        {
            std::lock_guard l(M_);
            Trabalho_ = std::move(f);
            Feito_ = false;
            Erro_ = nullptr;
        }
        CvTrabalho_.notify_one();
    }
    // True once the work has ended, within `ms`.
    bool Aguarda(int ms)
    {
        std::unique_lock l(M_);
        // False when the time runs out first; 0 ms only checks.
        return CvFeito_.wait_for(l, std::chrono::milliseconds(ms), [this] { return Feito_; });
    }
    void Resultado()
    {
        std::lock_guard l(M_);
        // Exchanged out so the error is raised once only.
        if (Erro_)
            std::rethrow_exception(std::exchange(Erro_, nullptr));
    }
    bool NaThread() const { return std::this_thread::get_id() == Thread_.get_id(); }
    // Leaves a thread that cannot be freed to end on its own; the object
    // must then outlive it (it is never deleted).
    void Solta() { Thread_.detach(); }

private:
    void Laco()
    {
        std::unique_lock l(M_);
        for (;;) {
            CvTrabalho_.wait(l, [this] { return Fim_ || Trabalho_; });
            if (!Trabalho_)
                return;
            // The work is moved out and the lock dropped while it runs, so the caller can poll
            // Aguarda meanwhile. Resetting f before relocking releases its captures on this thread
            // before completion is signalled.
            std::function<void()> f = std::move(Trabalho_);
            Trabalho_ = nullptr;
            l.unlock();
            std::exception_ptr erro;
            try {
                f();
            } catch (...) {
                erro = std::current_exception();
            }
            f = nullptr;
            l.lock();
            Erro_ = erro;
            Feito_ = true;
            CvFeito_.notify_all();
        }
    }

    std::mutex M_;
    std::condition_variable CvTrabalho_;
    std::condition_variable CvFeito_;
    std::function<void()> Trabalho_;
    // True at the start: nothing is pending.
    bool Feito_ = true;
    bool Fim_ = false;
    std::exception_ptr Erro_;
    // Declared last, so every other member is built before the thread starts running Laco.
    std::thread Thread_;
};

struct TConexao::TCliente {
    isc_db_handle Db = 0;
    isc_tr_handle Tr = 0;
    // Most recently used at the front; the hash points into the list.
    std::list<std::pair<QString, std::unique_ptr<TComando>>> Comandos;
    // The hash finds a statement by its SQL text; list iterators survive splice, so the hash
    // entries stay valid when an entry moves to the front.
    QHash<QString, std::list<std::pair<QString, std::unique_ptr<TComando>>>::iterator> PorTexto;

    void EsqueceComandos()
    {
        // Every handle is freed before the list and hash are emptied.
        for (auto& c : Comandos) Libera(c.second->H);
        Comandos.clear();
        PorTexto.clear();
    }
};

TConexao::TConexao(QObject* dono) : QObject(dono), C_(std::make_unique<TCliente>()) {}

TConexao::~TConexao()
{
    // Whoever gave the waiting hooks may be gone already; the way out waits
    // a bounded time for a server that does not answer, and runs no events.
    SemEventos_ = true;
    QElapsedTimer desde;
    desde.start();
    // Only one hook remains: Desiste, which ignores the time it is given and gives up
    // EsperaCancelamentoMs after destruction began, by its own clock.
    Espera_ = TEspera{};
    Espera_.Desiste = [desde](qint64) { return desde.elapsed() >= EsperaCancelamentoMs; };
    try {
        Fecha();
    } catch (...) {
        // A connection that cannot even roll back on the way out is gone anyway.
    }
    // With a call still in progress, the client state and the executor are leaked rather than
    // destroyed under it.
    if (Ocupada_) {
        // A call left blocked still uses the client's handles and the
        // executor: both are left to it.
        (void)C_.release();
        (void)Executor_.release();
    }
}

void TConexao::DefineEspera(TEspera espera, int semRespostaMs)
{
    Espera_ = std::move(espera);
    SemRespostaMs_ = semRespostaMs;
}

bool TConexao::Remota() const
{
    // "host:path", "host/port:path"; not a drive letter ("C:\...") nor a
    // plain file.
    const QString banco = Params.Valor(QStringLiteral("DataBase")).trimmed();
    // A colon at index 2 or later is a host; "C:\db.fdb" has it at 1 and "db.fdb" has none, so
    // both stay local. A UNC path counts as remote. Example: "srv:/db/x.fdb" has the colon at 3.
    return banco.indexOf(QLatin1Char(':')) >= 2 || banco.startsWith(QStringLiteral("\\\\"));
}

namespace {
// The first 100 ms pass silently; after that the hooks run every 50 ms.
constexpr int PrimeiraEsperaMs = 100;
constexpr int PassoEsperaMs = 50;

template <class F>
void Avisa(const F& f, auto... args) noexcept
{
    // An unset hook is skipped.
    if (!f)
        return;
    try {
        f(args...);
    } catch (...) {
        // A hook that fails must not leave a call half-waited.
    }
}
}  // namespace

void TConexao::Chama(const std::function<void()>& f)
{
    // Work already running on the executor that calls back in runs directly; queueing it would
    // wait on itself.
    if (Executor_ && Executor_->NaThread()) {
        f();
        return;
    }
    // One call at a time; a call started from processEvents during a wait is refused.
    if (Ocupada_)
        throw EErro(QStringLiteral("A conexão com o banco de dados está ocupada com outro comando"));
    // Once detached, a local connection drops its executor; while attached it keeps the thread it
    // attached through, even if Remota now says local.
    if (!Remota() && !C_->Db) {
        Executor_.reset();
    }
    if (!Remota() && !Executor_) {
        f();
        return;
    }
    if (!Executor_)
        Executor_ = std::make_unique<TExecutor>();
    // Set before the work starts and cleared only after it ended or was given up.
    Ocupada_ = true;
    Executor_->Inicia(f);
    // A call that ends within 100 ms runs no hooks and no events.
    if (!Executor_->Aguarda(PrimeiraEsperaMs))
        AguardaExecutor();
    Ocupada_ = false;
    // The work's exception, if any, is raised again on the caller's thread.
    Executor_->Resultado();
}

void TConexao::AguardaExecutor()
{
    QElapsedTimer desde;
    desde.start();
    bool avisado = false;
    // Events run only on the application's main thread, and never while the connection is being
    // destroyed.
    const bool eventos = !SemEventos_ && QCoreApplication::instance()
                         && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!Executor_->Aguarda(PassoEsperaMs)) {
        Avisa(Espera_.Passo);
        // The time counted adds the 100 ms already waited. With SemRespostaMs_ at 3000,
        // SemResposta fires once, about 2900 ms into this loop.
        if (!avisado && desde.elapsed() + PrimeiraEsperaMs >= SemRespostaMs_) {
            avisado = true;
            Avisa(Espera_.SemResposta, desde.elapsed() + PrimeiraEsperaMs);
        }
        bool desiste = false;
        try {
            // A Desiste hook that throws counts as not giving up.
            desiste = Espera_.Desiste && Espera_.Desiste(desde.elapsed() + PrimeiraEsperaMs);
        } catch (...) {
        }
        if (desiste)
            DesisteDaChamada();
        // The window repaints, the tray answers and a stop request is read;
        // a click that would start more database work waits in the queue.
        if (eventos)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Respondeu is sent only after SemResposta, so the two always pair.
    if (avisado)
        Avisa(Espera_.Respondeu, desde.elapsed() + PrimeiraEsperaMs);
}

namespace {
// Threads abandoned in the whole process; never decremented.
std::atomic<int> Soltas{0};
}

int TConexao::ChamadasSoltas()
{
    return Soltas.load();
}

void TConexao::DesisteDaChamada()
{
    // A copy of the handle is passed, leaving C_->Db as the blocked call uses it.
    const bool cancelavel = C_->Db != 0;
    if (cancelavel) {
        ISC_STATUS_ARRAY s;
        isc_db_handle db = C_->Db;
        fb_cancel_operation(s, &db, fb_cancel_abort);
    }
    // With nothing to cancel it waits 0 ms: it only checks whether the call has already ended.
    if (Executor_->Aguarda(cancelavel ? EsperaCancelamentoMs : 0)) {
        Ocupada_ = false;
        try {
            Executor_->Resultado();
        } catch (...) {
            // The client's own complaint about the connection closed under it.
        }
    } else {
        // Only an attach has no handle to cancel; it works on data of its
        // own (see Abre) and ends within the connect time-out.
        Executor_->Solta();
        (void)Executor_.release();
        // The detached thread and the leaked executor are counted; Ocupada_ is cleared so the next
        // call is not refused, and a remote one gets a new executor.
        ++Soltas;
        Ocupada_ = false;
    }
    // Lost either way; the error is marked Inacessivel so callers treat it like a dropped network.
    Perdida_ = true;
    const QString motivo = Espera_.MotivoDesistencia
                               ? Espera_.MotivoDesistencia()
                               : QStringLiteral("a chamada foi abandonada porque o programa está terminando");
    throw EErro(TextoSemResposta() + QStringLiteral(" (") + motivo + QStringLiteral(")"), TNaturezaErro::Inacessivel,
                {}, 0);
}

TNaturezaErro TConexao::Classifica(const QList<qint64>& codigos)
{
    // Network codes are checked before lock codes, so a list holding both gives Inacessivel; codes
    // in neither list give Recusa.
    if (codigos.isEmpty())
        return TNaturezaErro::Outra;
    // A server that crashed or a network that dropped: a statement sent again
    // later on a new connection may well succeed.
    static const qint64 Rede[] = {
        isc_network_error,          isc_net_read_err,        isc_net_write_err,  isc_net_connect_err,
        isc_net_connect_listen_err, isc_lost_db_connection,  isc_conn_lost,      isc_att_shutdown,
        isc_connect_reject,         isc_net_server_shutdown, isc_net_lookup_err,
    };
    static const qint64 Bloqueios[] = {
        isc_lock_conflict,
        isc_lock_timeout,
        isc_deadlock,
        isc_update_conflict,
    };
    for (qint64 c : codigos)
        for (qint64 r : Rede)
            if (c == r)
                return TNaturezaErro::Inacessivel;
    for (qint64 c : codigos)
        for (qint64 b : Bloqueios)
            if (c == b)
                return TNaturezaErro::Bloqueio;
    return TNaturezaErro::Recusa;
}

bool TConexao::FalhaDeArmazenamento(const EErro& erro)
{
    // Codes for failed file access on the server's side.
    static const qint64 Arquivos[] = {
        isc_io_error,    isc_io_read_err,  isc_io_write_err,  isc_io_create_err,
        isc_io_open_err, isc_io_close_err, isc_io_access_err, isc_sys_request,
    };
    for (qint64 c : erro.Codigos())
        for (qint64 a : Arquivos)
            if (c == a)
                return true;
    return false;
}

void TConexao::Falha(const EErro& erro)
{
    // A failure that FalhaDeConexao accepts marks the connection lost; every error is thrown on.
    if (FalhaDeConexao(erro))
        Perdida_ = true;
    throw erro;
}

int TConexao::EsperaBloqueio() const
{
    bool ok = false;
    // Seconds to wait for a lock; a missing, non-numeric or negative value gives
    // EsperaBloqueioPadraoS, and 0 means no wait.
    const int s = Params.Valor(QStringLiteral("EsperaBloqueio")).trimmed().toInt(&ok);
    return ok && s >= 0 ? s : EsperaBloqueioPadraoS;
}

void TConexao::Reconecta()
{
    // Fecha drops the transaction and cached statements before attaching again.
    Fecha();
    Abre();
}

void TConexao::Abre()
{
    if (C_->Db)
        return;
    // The path goes in the local 8-bit encoding; user and password go in Windows-1252.
    const QByteArray banco = Params.Valor(QStringLiteral("DataBase")).toLocal8Bit();
    const QByteArray usuario = Win1252::Codifica(Params.Valor(QStringLiteral("User_Name")), Bytes);
    const QByteArray senha = Win1252::Codifica(Params.Valor(QStringLiteral("Password")), Bytes);

    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // Each text item is tag, one length byte and the bytes; longer values are cut at 255, empty
    // ones left out.
    auto texto = [&](char item, const QByteArray& valor) {
        if (valor.isEmpty())
            return;
        dpb.append(item);
        dpb.append(char(std::min<qsizetype>(valor.size(), 255)));
        dpb.append(valor.left(255));
    };
    // Integers go as length 4 and four little-endian bytes: a 10 s time-out becomes 04 0A 00 00
    // 00.
    auto inteiro = [&](char item, quint32 valor) {
        dpb.append(item);
        dpb.append(char(4));
        for (int i = 0; i < 4; ++i) dpb.append(char((valor >> (8 * i)) & 0xFF));
    };
    texto(isc_dpb_user_name, usuario);
    texto(isc_dpb_password, senha);
    // No character set: the engine hands over and takes the column bytes as
    // they stand, whatever character set the station's columns declare.
    texto(isc_dpb_lc_ctype, QByteArrayLiteral("NONE"));
    inteiro(isc_dpb_sql_dialect, Dialeto);
    inteiro(isc_dpb_connect_timeout, EsperaConexaoS);

    // The attach works on data of its own: given up, it may still end later.
    struct TAnexo {
        QByteArray Banco, Dpb;
        ISC_STATUS_ARRAY S;
        isc_db_handle Db = 0;
        bool Falhou = false;
    };
    // Shared, so the copy of the lambda held by the executor keeps this data alive if the call is
    // given up.
    auto a = std::make_shared<TAnexo>();
    a->Banco = banco;
    a->Dpb = dpb;
    Chama([a] {
        if (isc_attach_database(a->S, 0, a->Banco.constData(), &a->Db, short(a->Dpb.size()), a->Dpb.constData())) {
            a->Falhou = true;
            // A handle left by a failed attach is detached on the spot.
            if (a->Db) {
                ISC_STATUS_ARRAY s2;
                isc_detach_database(s2, &a->Db);
            }
        }
    });
    // The error is built here, on the caller's thread, from the status the attach left.
    if (a->Falhou)
        Falha(ErroDoCliente(a->S));
    // A new attachment starts with no transaction and clears the lost flag.
    C_->Db = a->Db;
    C_->Tr = 0;
    Transacoes_ = 0;
    Perdida_ = false;
}

void TConexao::Fecha()
{
    if (Ocupada_)
        return;  // a call given up and still blocked owns the handles
    // Nothing open: only the counter is reset, with no client call and no executor created.
    if (!C_->Db && !C_->Tr && C_->Comandos.empty()) {
        Transacoes_ = 0;
        return;
    }
    Chama([this] { FechaNoCliente(); });
}

void TConexao::FechaNoCliente()
{
    ISC_STATUS_ARRAY s;
    // A failing rollback is not reported; the handle is zeroed anyway.
    if (C_->Tr)
        isc_rollback_transaction(s, &C_->Tr);
    C_->Tr = 0;
    Transacoes_ = 0;
    // Statements belong to the attachment and are freed before it is detached.
    C_->EsqueceComandos();
    if (C_->Db)
        isc_detach_database(s, &C_->Db);
    // Whatever the client answered, this handle is done with.
    C_->Db = 0;
}

bool TConexao::Conectado() const
{
    return C_->Db != 0;
}

// Never inlined: scripts/perfil-tick counts the transactions a tick starts
// by the calls of this one function.
[[gnu::noinline]] void TConexao::IniciaNoCliente(bool somenteLeitura)
{
    const int espera = EsperaBloqueio();
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(somenteLeitura ? isc_tpb_read : isc_tpb_write));
    // Every statement sees what other programs have committed by the time
    // it runs, not a snapshot from the transaction's start.
    tpb.append(char(isc_tpb_read_committed));
    // With rec_version a read takes the latest committed version of a row instead of waiting for
    // an uncommitted change.
    tpb.append(char(isc_tpb_rec_version));
    if (espera == 0) {
        tpb.append(char(isc_tpb_nowait));
    } else {
        tpb.append(char(isc_tpb_wait));
        tpb.append(char(isc_tpb_lock_timeout));
        tpb.append(char(4));
        // The wait is sent as four little-endian bytes: 10 s gives 04 0A 00 00 00 after the
        // lock_timeout tag.
        for (int i = 0; i < 4; ++i) tpb.append(char((quint32(espera) >> (8 * i)) & 0xFF));
    }
    ISC_STATUS_ARRAY s;
    isc_tr_handle tr = 0;
    // A local handle, so C_->Tr is set only when the start succeeded.
    if (isc_start_transaction(s, &tr, 1, &C_->Db, ISC_USHORT(tpb.size()), tpb.constData()))
        Falha(ErroDoCliente(s));
    C_->Tr = tr;
    // Counts every transaction started, read-only ones included.
    ++Iniciadas_;
}

void TConexao::TerminaNoCliente(bool confirma)
{
    ISC_STATUS_ARRAY s;
    if (confirma) {
        if (isc_commit_transaction(s, &C_->Tr)) {
            const EErro erro = ErroDoCliente(s);
            // Work that could not be committed must not linger half-alive
            // and be committed later by whoever starts the next transaction.
            ISC_STATUS_ARRAY s2;
            isc_rollback_transaction(s2, &C_->Tr);
            C_->Tr = 0;
            Falha(erro);
        }
    } else if (isc_rollback_transaction(s, &C_->Tr)) {
        C_->Tr = 0;
        Falha(ErroDoCliente(s));
    }
    C_->Tr = 0;
}

void TConexao::Inicia()
{
    // No nesting: the counter is only ever 0 or 1.
    if (Transacoes_ > 0)
        throw EErro(QStringLiteral("Já existe uma transação ativa"));
    Abre();
    Chama([this] { IniciaNoCliente(false); });
    // Set after the start succeeded, so a failure leaves no transaction recorded.
    Transacoes_ = 1;
}

void TConexao::Confirma()
{
    if (Transacoes_ == 0)
        throw EErro(QStringLiteral("Nenhuma transação ativa"));
    // Cleared before the client call; a failed commit is rolled back by TerminaNoCliente, so none
    // stays active either way.
    Transacoes_ = 0;
    Chama([this] { TerminaNoCliente(true); });
}

void TConexao::Cancela()
{
    if (Transacoes_ == 0)
        throw EErro(QStringLiteral("Nenhuma transação ativa"));
    Transacoes_ = 0;
    Chama([this] { TerminaNoCliente(false); });
}

namespace {

// Prepares the statement in the given transaction; fills in what it returns.
std::unique_ptr<TComando> Prepara(isc_db_handle& db, isc_tr_handle& tr, const QString& sql)
{
    auto c = std::make_unique<TComando>();
    ISC_STATUS_ARRAY s;
    if (isc_dsql_allocate_statement(s, &db, &c->H))
        throw ErroDoCliente(s);
    try {
        const QByteArray texto = Win1252::Codifica(sql, Bytes);
        // The default descriptor has one slot; the prepare fills sqld with the real column count.
        if (isc_dsql_prepare(s, &tr, &c->H, ISC_USHORT(texto.size()), texto.constData(), Dialeto, c->Saida.Da))
            throw ErroDoCliente(s);
        // More columns than slots: reallocate and describe again.
        if (c->Saida.Da->sqld > c->Saida.Da->sqln) {
            c->Saida.Aloca(c->Saida.Da->sqld);
            if (isc_dsql_describe(s, &c->H, SQLDA_VERSION1, c->Saida.Da))
                throw ErroDoCliente(s);
        }
        // Parameters are described the same way, growing the descriptor when needed.
        if (isc_dsql_describe_bind(s, &c->H, SQLDA_VERSION1, c->Entrada.Da))
            throw ErroDoCliente(s);
        if (c->Entrada.Da->sqld > c->Entrada.Da->sqln) {
            c->Entrada.Aloca(c->Entrada.Da->sqld);
            if (isc_dsql_describe_bind(s, &c->H, SQLDA_VERSION1, c->Entrada.Da))
                throw ErroDoCliente(s);
        }

        const char item[] = {isc_info_sql_stmt_type};
        char info[32];
        if (isc_dsql_sql_info(s, &c->H, sizeof item, item, sizeof info, info))
            throw ErroDoCliente(s);
        if (info[0] == isc_info_sql_stmt_type) {
            // The reply is the item byte, a 2-byte length, then a value of that length.
            const int n = InfoInteiro(info + 1, 2);
            c->Tipo = InfoInteiro(info + 3, n);
        }

        TDescritor& saida = c->Saida;
        saida.Dados.clear();
        // Sized before any pointer into it is taken.
        saida.Indicadores.assign(saida.N(), 0);
        for (int i = 0; i < saida.N(); ++i) {
            XSQLVAR& v = saida.Var(i);
            saida.Dados.emplace_back(new char[TamanhoDoDado(v)]);
            v.sqldata = saida.Dados.back().get();
            v.sqlind = &saida.Indicadores[i];
            // The nullable bit is forced on, so every column reports a null through sqlind.
            v.sqltype |= 1;
            // Column names are taken from aliasname as Latin-1.
            c->Campos.append(QString::fromLatin1(v.aliasname, v.aliasname_length));
            c->Tipos.append(TipoDe(v));
        }
    } catch (...) {
        // Any failure frees the statement; the descriptors go with the unique_ptr.
        Libera(c->H);
        throw;
    }
    return c;
}

QByteArray LeBlob(isc_db_handle& db, isc_tr_handle& tr, ISC_QUAD id)
{
    ISC_STATUS_ARRAY s;
    isc_blob_handle b = 0;
    if (isc_open_blob2(s, &db, &tr, &b, &id, 0, nullptr))
        throw ErroDoCliente(s);
    QByteArray dados;
    char pedaco[8192];
    for (;;) {
        unsigned short lidos = 0;
        const ISC_STATUS r = isc_get_segment(s, &b, &lidos, sizeof pedaco, pedaco);
        // isc_segment means the buffer filled before the segment ended; both cases append and read
        // on.
        if (r == 0 || r == isc_segment) {
            dados.append(pedaco, lidos);
            continue;
        }
        if (r == isc_segstr_eof)
            break;
        // Closed with a second status vector so s keeps the original error.
        ISC_STATUS_ARRAY s2;
        isc_close_blob(s2, &b);
        throw ErroDoCliente(s);
    }
    isc_close_blob(s, &b);
    return dados;
}

QVariant ValorDe(const XSQLVAR& v, const QMetaType& tipo, isc_db_handle& db, isc_tr_handle& tr)
{
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return QVariant(tipo);
    const char* d = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
        return Win1252::Decodifica(d, v.sqllen, Bytes);
    case SQL_VARYING: {
        ISC_SHORT n;
        std::memcpy(&n, d, sizeof n);
        // The 2-byte count gives the length of the bytes that follow.
        return Win1252::Decodifica(d + 2, n, Bytes);
    }
    case SQL_SHORT: {
        ISC_SHORT x;
        std::memcpy(&x, d, sizeof x);
        return v.sqlscale < 0 ? QVariant(Escala(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, d, sizeof x);
        return v.sqlscale < 0 ? QVariant(Escala(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, d, sizeof x);
        return v.sqlscale < 0 ? QVariant(Escala(x, v.sqlscale)) : QVariant(qlonglong(x));
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, d, sizeof x);
        return double(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, d, sizeof x);
        return x;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP t;
        std::memcpy(&t, d, sizeof t);
        return DataHora(t);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, d, sizeof x);
        return QDate::fromJulianDay(DiaZero + x);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, d, sizeof x);
        return QTime::fromMSecsSinceStartOfDay(int(x / 10));
    }
    case SQL_BOOLEAN:
        // Any nonzero byte is true.
        return bool(*d);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        const QByteArray dados = LeBlob(db, tr, id);
        if (v.sqlsubtype == 1)
            return Win1252::Decodifica(dados, Bytes);
        return dados;
    }
    default:
        throw EErro(QStringLiteral("Tipo de coluna %1 não suportado na coluna %2")
                        .arg(v.sqltype & ~1)
                        .arg(QString::fromLatin1(v.aliasname, v.aliasname_length)));
    }
}

// Values go in as what they are (text, integer, real, date and time) and the
// engine converts them to the column's type, so a value it cannot convert is
// refused with the engine's message instead of turning into something else.
void Liga(TDescritor& entrada, const QVariantList& valores)
{
    // Extra values are ignored; too few raise EErro.
    if (valores.size() < entrada.N())
        throw EErro(QStringLiteral("O comando tem %1 parâmetros e recebeu %2").arg(entrada.N()).arg(valores.size()));
    // The previous execution's buffers are released; every sqldata is set again below.
    entrada.Dados.clear();
    entrada.Indicadores.assign(entrada.N(), 0);
    for (int i = 0; i < entrada.N(); ++i) {
        XSQLVAR& v = entrada.Var(i);
        const QVariant& valor = valores.at(i);
        v.sqlind = &entrada.Indicadores[i];
        auto dado = [&](const void* origem, int tamanho) {
            entrada.Dados.emplace_back(new char[std::max(tamanho, 1)]);
            if (tamanho)
                std::memcpy(entrada.Dados.back().get(), origem, size_t(tamanho));
            v.sqldata = entrada.Dados.back().get();
        };
        // The described type is replaced by the value's own, so the scale is reset too.
        v.sqlscale = 0;
        if (valor.isNull()) {
            entrada.Indicadores[i] = -1;
            // A null goes as a nullable varying value with indicator -1 and a 3-byte buffer.
            v.sqltype = SQL_VARYING | 1;
            v.sqlsubtype = 0;
            v.sqllen = 1;
            const char vazio[3] = {0, 0, 0};
            dado(vazio, 3);
            continue;
        }
        switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Bool: {
            const qlonglong n = valor.toLongLong();
            // 3000000000 is outside 32 bits and goes as INT64; a bool goes as 0 or 1.
            if (n >= INT32_MIN && n <= INT32_MAX) {
                const ISC_LONG x = ISC_LONG(n);
                v.sqltype = SQL_LONG | 1;
                v.sqllen = sizeof x;
                dado(&x, sizeof x);
            } else {
                const ISC_INT64 x = n;
                v.sqltype = SQL_INT64 | 1;
                v.sqllen = sizeof x;
                dado(&x, sizeof x);
            }
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double x = valor.toDouble();
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof x;
            dado(&x, sizeof x);
            break;
        }
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime dh =
                valor.typeId() == QMetaType::QDate ? QDateTime(valor.toDate(), QTime(0, 0)) : valor.toDateTime();
            if (!dh.isValid())
                throw EErro(QStringLiteral("Data inválida no parâmetro %1").arg(i + 1));
            const ISC_TIMESTAMP t = CarimboDe(dh.date(), dh.time());
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqllen = sizeof t;
            dado(&t, sizeof t);
            break;
        }
        default: {
            // A time goes as "HH:mm:ss" text, losing milliseconds; any other type goes as its
            // toString text.
            const QString texto = valor.typeId() == QMetaType::QTime
                                      ? valor.toTime().toString(QStringLiteral("HH:mm:ss"))
                                      : valor.toString();
            const QByteArray bytes = Win1252::Codifica(texto, Bytes);
            // 32765 bytes plus the 2-byte count reach 32767, the largest signed 16-bit length.
            if (bytes.size() > 32765)
                throw EErro(QStringLiteral("Texto longo demais no parâmetro %1").arg(i + 1));
            // The client copies sqllen + 2 bytes whatever the count says, and
            // sqllen is at least 1: an empty text still needs a 3-byte buffer.
            const qsizetype declarado = std::max<qsizetype>(bytes.size(), 1);
            QByteArray variavel(2 + declarado, '\0');
            const ISC_SHORT n = ISC_SHORT(bytes.size());
            std::memcpy(variavel.data(), &n, 2);
            std::memcpy(variavel.data() + 2, bytes.constData(), size_t(bytes.size()));
            v.sqltype = SQL_VARYING | 1;
            v.sqlsubtype = 0;
            v.sqllen = ISC_SHORT(declarado);
            dado(variavel.constData(), int(variavel.size()));
            break;
        }
        }
    }
}

int Afetadas(isc_stmt_handle& h)
{
    ISC_STATUS_ARRAY s;
    const char item[] = {isc_info_sql_records};
    char info[64];
    if (isc_dsql_sql_info(s, &h, sizeof item, item, sizeof info, info))
        throw ErroDoCliente(s);
    if (info[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // After the item byte and its 2-byte length come clusters of type, 2-byte length and value;
    // inserts, updates and deletes are summed, and the walk stops at isc_info_end or near the
    // buffer's end.
    const char* p = info + 3;
    while (*p != isc_info_end && p < info + sizeof info - 3) {
        const char tipo = *p++;
        const int n = InfoInteiro(p, 2);
        p += 2;
        const int valor = InfoInteiro(p, n);
        p += n;
        if (tipo == isc_info_req_insert_count || tipo == isc_info_req_update_count || tipo == isc_info_req_delete_count)
            total += valor;
    }
    return total;
}

}  // namespace

TConexao::TResultado TConexao::Executa(const QString& sql, const QVariantList& valores)
{
    // Attaching is its own call; the whole execution then runs as one Chama.
    Abre();
    TResultado r;
    Chama([&] { r = ExecutaNoCliente(sql, valores); });
    return r;
}

TConexao::TResultado TConexao::ExecutaNoCliente(const QString& sql, const QVariantList& valores)
{
    TResultado r;
    // With no explicit transaction the statement runs in one of its own.
    const bool propria = Transacoes_ == 0;
    TComando* c = nullptr;
    auto achado = C_->PorTexto.find(sql);
    if (achado != C_->PorTexto.end()) {
        // A cache hit moves to the front, the most recently used end.
        C_->Comandos.splice(C_->Comandos.begin(), C_->Comandos, *achado);
        c = C_->Comandos.front().second.get();
    }
    try {
        // A statement outside any transaction is committed on its own; a
        // plain query needs no write access, which costs the server less.
        // A statement seen for the first time is prepared in a read-only
        // transaction too, and only one that writes gets another.
        if (propria)
            IniciaNoCliente(!c || c->SomenteLeitura());
        try {
            if (!c) {
                auto novo = Prepara(C_->Db, C_->Tr, sql);
                // A new statement that writes cannot run in the read-only transaction it was
                // prepared in, so that one is committed and a writable one started.
                if (propria && !novo->SomenteLeitura()) {
                    TerminaNoCliente(true);
                    IniciaNoCliente(false);
                }
                C_->Comandos.emplace_front(sql, std::move(novo));
                C_->PorTexto.insert(sql, C_->Comandos.begin());
                c = C_->Comandos.front().second.get();
                // The least recently used statements beyond ComandosPreparados are freed; the new
                // one is at the front.
                while (int(C_->Comandos.size()) > ComandosPreparados) {
                    Libera(C_->Comandos.back().second->H);
                    C_->PorTexto.remove(C_->Comandos.back().first);
                    C_->Comandos.pop_back();
                }
            }
            Liga(c->Entrada, valores);
            ISC_STATUS_ARRAY s;
            // EXECUTE PROCEDURE with output columns returns a single row, through
            // isc_dsql_execute2.
            r.RetornaLinhas = c->RetornaLinhas() || (c->Tipo == isc_info_sql_stmt_exec_procedure && c->Saida.N() > 0);
            if (c->RetornaLinhas()) {
                if (isc_dsql_execute(s, &C_->Tr, &c->H, SQLDA_VERSION1, c->Entrada.Da))
                    throw ErroDoCliente(s);
                try {
                    for (;;) {
                        const ISC_STATUS f = isc_dsql_fetch(s, &c->H, SQLDA_VERSION1, c->Saida.Da);
                        // 100 marks the end of the cursor.
                        if (f == 100)
                            break;
                        if (f)
                            throw ErroDoCliente(s);
                        QVariantList linha;
                        linha.reserve(c->Saida.N());
                        for (int i = 0; i < c->Saida.N(); ++i)
                            linha.append(ValorDe(c->Saida.Var(i), c->Tipos.at(i), C_->Db, C_->Tr));
                        r.Linhas.append(std::move(linha));
                    }
                } catch (...) {
                    // The cursor is closed on failure so the cached statement can run again.
                    ISC_STATUS_ARRAY s2;
                    isc_dsql_free_statement(s2, &c->H, DSQL_close);
                    throw;
                }
                if (isc_dsql_free_statement(s, &c->H, DSQL_close))
                    throw ErroDoCliente(s);
            } else if (r.RetornaLinhas) {
                if (isc_dsql_execute2(s, &C_->Tr, &c->H, SQLDA_VERSION1, c->Entrada.Da, c->Saida.Da))
                    throw ErroDoCliente(s);
                QVariantList linha;
                for (int i = 0; i < c->Saida.N(); ++i)
                    linha.append(ValorDe(c->Saida.Var(i), c->Tipos.at(i), C_->Db, C_->Tr));
                r.Linhas.append(std::move(linha));
            } else {
                if (isc_dsql_execute(s, &C_->Tr, &c->H, SQLDA_VERSION1, c->Entrada.Da))
                    throw ErroDoCliente(s);
                // Only non-row statements report a count of affected rows.
                r.Afetadas = Afetadas(c->H);
            }
            r.Campos = c->Campos;
            r.Tipos = c->Tipos;
        } catch (...) {
            // Only an own transaction is rolled back; an explicit one is left to the caller.
            if (propria && C_->Tr) {
                ISC_STATUS_ARRAY s;
                isc_rollback_transaction(s, &C_->Tr);
                C_->Tr = 0;
            }
            throw;
        }
        if (propria)
            TerminaNoCliente(true);
    } catch (const EErro& e) {
        // Every EErro goes through Falha so a lost connection is marked; other exceptions pass
        // through unchanged.
        Falha(e);
    }
    return r;
}
