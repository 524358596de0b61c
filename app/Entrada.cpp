// Taking in one fueling record from the concentrator: drop empty and zero
// records, match the nozzle, and store it in one transaction of its own.
#include "Aquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "AbastecimentoLido.h"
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
}  // namespace

bool TAquisicao::LocalizaBico(const QString& codConcentrador)
{
    Bombas->Fecha();
    Bombas->DefineSql(SqlBico);
    Bombas->ParametroTexto(QStringLiteral("PConcentrador"), codConcentrador);
    Bombas->Abre();
    return !Bombas->Vazio();
}

void TAquisicao::MostraFalhaIntake(const QString& mensagem)
{
    try {
        CancelaTransacao(*CnBralvex);
    } catch (const EErro& e) {
        // A rollback that fails leaves nothing committed; the operator must
        // still see the cause, not the rollback's own complaint.
        Anota(QStringLiteral("Erro ao desfazer a gravação do abastecimento: ") + e.Mensagem());
    }
    // A program that is ending (a call given up at a stop request) asks
    // nobody anything: the error log has the cause.
    if (Encerrando_)
        return;
    const QChar cr(13);
    Mostra(TTipoDialogo::Erro, QString(),
           QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + cr + mensagem + cr
               + QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!"),
           true);
}

// Returns normally when the record was ignored, the nozzle was unknown, or
// the fueling was stored; raises the cause otherwise.
void TAquisicao::Intake(const TAbastecimentoLido& d)
{
    const TFormatos& f = Ambiente.Formatos;
    if (IntakeIgnora(d, f))
        return;

    TAbastecimentoLido a = d;
    a.CodigoConcentrador = CodigoConcentrador = CodigoDecimal(d.Bico, f);
    if (!LocalizaBico(CodigoConcentrador)) {
        RegistraErro(QStringLiteral("O sistema não encontrou nenhum bico relacionado com o concentrador ")
                     + CodigoConcentrador + QStringLiteral(" ID: ") + ZerosEsquerda(QString::number(d.Id), 4)
                     + QStringLiteral(" Dinheiro: ") + f.FormatoGeral(d.Valor) + QStringLiteral(" Litros: ")
                     + f.FormatoGeral(d.Litros));
        return;
    }

    a.CodBico = Bombas->Campo(QStringLiteral("CodBico")).toString();
    const bool descBico = ParaPosto->Campo(QStringLiteral("ImpreDescBico")).toString() == QStringLiteral("S");
    a.Combustivel =
        Bombas->Campo(descBico ? QStringLiteral("DescricaoBico") : QStringLiteral("DescricaoProduto")).toString();
    a.Grade = SubstituiTexto(Bombas->Campo(QStringLiteral("Grade")).toString(), QStringLiteral("/"), QString());
    a.CodProd = Bombas->Campo(QStringLiteral("CodProd")).toString();
    a.Desconto = 0;

    IniciaTransacao(*CnBralvex);
    Grava(a);
    Passo("gravado");
    ConfirmaTransacao(*CnBralvex);
    UltimoGravado_ = QStringLiteral("ID %1 às %2").arg(a.Id).arg(a.Hora);
    // A toolbar click that waited for this fueling runs now, after the commit.
    QCoreApplication::processEvents();
}

void TAquisicao::ProcessaAbastecimento(const TAbastecimento& registro)
{
    Processa(registro);
}

void TAquisicao::ProcessaAbastecimentoFid(const TAbastecimentoFid& registro)
{
    Processa(registro);
}

void TAquisicao::Processa(const TAbastecimentoLido& a)
{
    if (!a.Presente)
        return;
    try {
        Intake(a);
    } catch (const std::exception& e) {
        const QString mensagem = Mensagem(e);
        MostraFalhaIntake(mensagem);
        // A tagged fueling's failure ends with the dialog; a normal one's
        // leaves the tick too, as it always has.
        if (a.Forma == TAbastecimentoLido::TForma::Normal)
            throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + mensagem);
    }
}
