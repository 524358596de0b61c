// Copies the concentrator's status letter of every position into the nozzles
// table, where the station's other programs read it.
#include "Aquisicao.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Erro.h"
#include "Texto.h"

#include <QHash>
#include <QSqlQuery>

namespace {
const QString SqlStatus = QStringLiteral(
    "UPDATE BOMBAS SET BOMBAS.statusbico = :PStatusBico Where BOMBAS.codconcentrador = :PCodConcentrador");

const QString LetrasPublicadas = QStringLiteral("ABCEFLP");

constexpr int Linhas = 32;
constexpr int Colunas = 4;
}  // namespace

TCanal TAquisicao::CodigosDoCanal(const QString& codigo)
{
    // Position j answers for the addresses j + 3 + 64 * (i - 1), each written
    // with three digits. The table never changes, so it is built once: every
    // tick looks up all 48 positions.
    struct TTabela {
        QString Celulas[Linhas][Colunas];
        QHash<QString, int> LinhaDe;   // walked column by column: the last match wins
        TTabela()
        {
            for (int i = 1; i <= Colunas; ++i)
                for (int j = 1; j <= Linhas; ++j) {
                    Celulas[j - 1][i - 1] = ZerosEsquerda(QString::number(j + 3 + 64 * (i - 1)), 3);
                    LinhaDe.insert(Celulas[j - 1][i - 1], j);
                }
        }
    };
    static const TTabela tabela;

    TCanal canal;
    const auto achada = tabela.LinhaDe.constFind(codigo);
    // Empty texts, not null ones: a caller that binds them gets an empty
    // code, as the station's other programs would write it.
    if (achada == tabela.LinhaDe.cend()) {
        for (QString& c : canal.Codigos) c = QStringLiteral("");
        return canal;
    }
    for (int i = 0; i < Colunas; ++i) canal.Codigos[i] = tabela.Celulas[*achada - 1][i];
    return canal;
}

void TAquisicao::PublicaStatusBicos()
{
    if (!Concentrador) throw EErro(QStringLiteral("O concentrador não foi iniciado"));
    QString status;
    Concentrador->GetLeStatus(status);

    // One statement for the whole pass; only its two values change between
    // executions. It is prepared on the first update so that a connection
    // that cannot be reached is reported against the position it stopped.
    QSqlQuery atualiza;
    bool preparado = false;
    for (int p = 1; p <= status.size(); ++p) {
        const QChar letra = status.at(p - 1);
        if (!LetrasPublicadas.contains(letra)) continue;
        const TCanal canal = CodigosDoCanal(ZerosEsquerda(QString::number(p + 3), 3));
        // A position with no nozzle addresses has nothing to publish: an
        // update with an empty address would stamp the letter on every
        // nozzle that is not on the concentrator at all.
        if (canal.Codigos[0].isEmpty()) continue;
        for (const QString& codigo : canal.Codigos) {
            try {
                if (!preparado) {
                    CnBralvex->Abre();
                    atualiza = QSqlQuery(CnBralvex->Banco());
                    if (!atualiza.prepare(SqlStatus)) throw EErro(CnBralvex->Falha(atualiza.lastError()));
                    preparado = true;
                }
                atualiza.bindValue(QStringLiteral(":PStatusBico"), QString(letra));
                atualiza.bindValue(QStringLiteral(":PCodConcentrador"), codigo);
                if (!atualiza.exec()) throw EErro(CnBralvex->Falha(atualiza.lastError()));
            } catch (const EErro& e) {
                RegistraErro(QStringLiteral("Erro ao tentar gravar status do bico ")
                             + ZerosEsquerda(QString::number(p), 2));
                throw EErro(QStringLiteral("Erro ao tentar gravar o status do bico") + e.Mensagem());
            }
        }
    }
}
