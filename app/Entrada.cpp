// Taking in one fueling record from the concentrator: drop empty and zero
// records, match the nozzle, and store it in one transaction of its own.
#include "MenuPrin.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Dialogos.h"
#include "Erro.h"
#include "Registros.h"
#include "Texto.h"
#include "Transacao.h"

#include <QCoreApplication>

namespace {
const QStringList SqlBico = {
    QStringLiteral("Select Bombas.CodBico,"),
    QStringLiteral("    Bombas.CodTanque,"),
    QStringLiteral("    Bombas.Descricao DescricaoBico,"),
    QStringLiteral("    Bombas.CodConcentrador,"),
    QStringLiteral("    Tanques.CodTanque Grade,"),
    QStringLiteral("    Produto.CodProd,"),
    QStringLiteral("    Produto.Descricao DescricaoProduto"),
    QStringLiteral("From  Bombas"),
    QStringLiteral("Inner Join Tanques On Tanques.CodTanque = Bombas.CodTanque"),
    QStringLiteral("Inner Join Produto On Produto.CodProd = Tanques.CodProd"),
    QStringLiteral("Where Bombas.CodConcentrador = :PConcentrador"),
};

// The concentrator names a nozzle by two hexadecimal digits; the station
// database by the same number as three decimal digits.
QString CodigoDecimal(const QString& hexa, const TFormatos& f)
{
    bool ok = !hexa.isEmpty();
    for (const QChar c : hexa)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                    || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
    const int n = ok ? hexa.toInt(&ok, 16) : 0;
    if (!ok) throw EErro(QStringLiteral("'$%1' is not a valid integer value").arg(hexa));
    return FormataMascara(QStringLiteral("000"), n, f);
}

// What the intake takes from either record form.
struct TDadosIntake {
    QString Bico, Data, Hora, Fid;
    double Litros, Valor, PrecoUnit, Encerrante;
    qint32 Id;
};

template <class R>
TDadosIntake Dados(const R& r, qint32 id, double encerrante)
{
    // A normal record carries no tag: an empty text, which is not "no tag".
    return TDadosIntake{r.TextoBico(), r.TextoData(), r.TextoHora(), QStringLiteral(""),
                        r.Litragem, r.Valor(), r.PrecoUnit(), encerrante, id};
}
}  // namespace

bool TMenuPrin::LocalizaBico(const QString& codConcentrador)
{
    Bombas->Fecha();
    Bombas->DefineSql(SqlBico);
    Bombas->ParametroTexto(QStringLiteral("PConcentrador"), codConcentrador);
    Bombas->Abre();
    return !Bombas->Vazio();
}

void TMenuPrin::MostraFalhaIntake(const QString& mensagem)
{
    try {
        CancelaTransacao(*CnBralvex);
    } catch (const EErro& e) {
        // A rollback that fails leaves nothing committed; the operator must
        // still see the cause, not the rollback's own complaint.
        try {
            RegistraErro(QStringLiteral("Erro ao desfazer a gravação do abastecimento: ") + e.Mensagem());
        } catch (const EErro&) {
        }
    }
    MostraJanela();
    const QChar cr(13);
    Ambiente.Dialogos->Erro(QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + cr + mensagem
                            + cr + QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!"));
}

namespace {
// Both entry points share every step; only the tag and the end of the error
// path differ. Returns normally when the record was ignored, the nozzle was
// unknown, or the fueling was stored; raises the cause otherwise.
void Intake(TMenuPrin& m, const TDadosIntake& d)
{
    const TFormatos& f = m.Ambiente.Formatos;
    if (Arredonda(2, d.Litros, f) == 0) return;
    if (Arredonda(2, d.PrecoUnit, f) == 0) return;

    m.CodigoConcentrador = CodigoDecimal(d.Bico, f);
    if (!m.LocalizaBico(m.CodigoConcentrador)) {
        m.RegistraErro(QStringLiteral("O sistema não encontrou nenhum bico relacionado com o concentrador ")
                       + m.CodigoConcentrador + QStringLiteral(" ID: ") + ZerosEsquerda(QString::number(d.Id), 4)
                       + QStringLiteral(" Dinheiro: ") + f.FormatoGeral(d.Valor) + QStringLiteral(" Litros: ")
                       + f.FormatoGeral(d.Litros));
        return;
    }

    const QString codBico = m.Bombas->Campo(QStringLiteral("CodBico")).toString();
    const bool descBico = m.ParaPosto->Campo(QStringLiteral("ImpreDescBico")).toString() == QStringLiteral("S");
    const QString combustivel =
        m.Bombas->Campo(descBico ? QStringLiteral("DescricaoBico") : QStringLiteral("DescricaoProduto")).toString();
    const QString grade =
        SubstituiTexto(m.Bombas->Campo(QStringLiteral("Grade")).toString(), QStringLiteral("/"), QString());
    const QString codProd = m.Bombas->Campo(QStringLiteral("CodProd")).toString();
    QString hora = d.Hora;

    IniciaTransacao(*m.CnBralvex);
    m.GravaAbastecimento(hora, d.Data, codBico, combustivel, codProd, grade, d.Fid, d.Litros, d.Valor, d.PrecoUnit,
                         0, d.Encerrante, d.Id, m.CodigoConcentrador);
    ConfirmaTransacao(*m.CnBralvex);
    // A toolbar click that waited for this fueling runs now, after the commit.
    QCoreApplication::processEvents();
}

QString Mensagem(const std::exception& e)
{
    if (auto* erro = dynamic_cast<const EErro*>(&e)) return erro->Mensagem();
    return QString::fromLocal8Bit(e.what());
}
}  // namespace

void TMenuPrin::ProcessaAbastecimento(const TAbastecimento& registro)
{
    const TAbastecimento r = registro;
    if (!r.Presente()) return;
    try {
        Intake(*this, Dados(r, r.Id, r.Encerrante));
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        MostraFalhaIntake(mensagem);
        throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + mensagem);
    }
}

void TMenuPrin::ProcessaAbastecimentoFid(const TAbastecimentoFid& registro)
{
    const TAbastecimentoFid r = registro;
    if (!r.Presente()) return;
    try {
        TDadosIntake d = Dados(r, r.Id, r.Encerrante);
        d.Fid = r.TextoFid().left(TAbastecimentoFid::TamanhoFid);
        Intake(*this, d);
    } catch (const std::exception& e) {
        MostraFalhaIntake(Mensagem(e));
    }
}
