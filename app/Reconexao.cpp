// A database that goes away in the middle of traffic. The fueling being
// stored stays in the journal (see Guarda.cpp); until a tick has connected
// again no tick asks the concentrator for a new one, which keeps those safe.
#include "Aquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"

void TAquisicao::NotaBancoInacessivel()
{
    if (QuedaRegistrada_)
        return;
    QuedaRegistrada_ = true;
    PerdidaDesde_ = Ambiente.Relogio->Agora();
    MotivoPerda_.clear();
    RegistraErro(
        QStringLiteral("Conexão com o banco de dados perdida: a leitura de abastecimentos fica suspensa "
                       "até a reconexão"));
}

bool TAquisicao::TentaReconectar()
{
    ++TentativasReconexao_;
    try {
        CnBralvex->Reconecta();
        Armazenamento_->AbreParametros();
    } catch (const std::exception& e) {
        MotivoPerda_ = Mensagem(e).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' ')).simplified();
        // One line for the first failed attempt; a long outage must not fill
        // the error log with one line a second.
        if (TentativasReconexao_ == 1)
            RegistraErro(QStringLiteral("Tentativa de reconexão ao banco de dados falhou (nova tentativa a cada "
                                        "ciclo): ")
                         + Mensagem(e));
        return false;
    }
    RegistraErro(
        QStringLiteral("Conexão com o banco de dados restabelecida após %1 tentativa(s)").arg(TentativasReconexao_));
    TentativasReconexao_ = 0;
    QuedaRegistrada_ = false;
    PerdidaDesde_ = QDateTime();
    MotivoPerda_.clear();
    VerificaLacuna_ = true;
    return true;
}

bool TAquisicao::AtendeBancoInacessivel()
{
    if (!CnBralvex->Perdida())
        return true;
    NotaBancoInacessivel();
    return TentaReconectar();
}
