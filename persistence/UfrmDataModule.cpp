#include "UfrmDataModule.h"

#include "PolycyteError.h"
#include "SqlError.h"
#include "UBIniSettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace {

const QString kPatientColumns = QStringLiteral(
    "PAC_ID, PAC_STATUS, PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_PROF, PAC_CIVIL, PAC_SANGUE, PAC_CPF, "
    "PAC_RG, PAC_ORGAO, PAC_NASCIMENTO, PAC_NATURAL, PAC_NAT_UF, PAC_PAI, PAC_MAE, PAC_LOGRADOURO, "
    "PAC_COMPLEMENTO, PAC_BAIRRO, PAC_CIDADE, PAC_UF, PAC_CEP, PAC_FONE1, PAC_FONE2, PAC_FONE3, PAC_EMAIL, "
    "PAC_OBSERVACOES");

QStringList ReloadStatement()
{
    const QString columns = QStringLiteral("PAC_ID, PAC_STATUS, PAC_NOME, PAC_SEXO, PAC_CPF, PAC_NASCIMENTO");
    return {QStringLiteral("select ") + columns + QLatin1Char(','),
            QStringLiteral("trunc((current_date - PAC_NASCIMENTO) / 365.2422) || ' Anos' as PAC_IDADE,"),
            QStringLiteral("0 as EXM_MEDICO,"),
            QStringLiteral("cast('01/01/1900' as Date) as EXM_DATA,"),
            QStringLiteral("0 as PAC_TOTALEXAME"),
            QStringLiteral("from PACIENTE left join EXAME on PAC_ID=EXM_PACIENTE"),
            QStringLiteral("group by ") + columns +
                QStringLiteral(", PAC_IDADE, EXM_MEDICO, EXM_DATA, PAC_TOTALEXAME")};
}

QString NewConnectionName()
{
    static std::atomic<int> count{0};
    const int n = count++;
    return n == 0 ? QStringLiteral("IBD_Polycyte") : QStringLiteral("IBD_Polycyte_%1").arg(n);
}

} // namespace

QStringList TDataModule1::PatientListStatement()
{
    return {QStringLiteral("select distinct ") + kPatientColumns + QLatin1Char(','),
            QStringLiteral("trunc((current_date - PAC_NASCIMENTO) / 365.2422) as PAC_IDADE,"),
            QStringLiteral("count(EXM_ID) as PAC_TOTALEXAME"),
            QStringLiteral("from paciente left join exame on PAC_ID=EXM_Paciente"),
            QStringLiteral("group by ") + kPatientColumns + QStringLiteral(", PAC_IDADE")};
}

TDataModule1::TDataModule1()
    : IBQPacList(QStringLiteral("IBQPacList"), PatientListStatement()),
      IBQMedList(QStringLiteral("IBQMedList"), {QStringLiteral("select * from MEDICO order by MED_NOME")}),
      IBQExmList(QStringLiteral("IBQExmList"), {QStringLiteral("select * from EXAME_RESUMO")}),
      DSPACLIST(QStringLiteral("DSPACLIST"), IBQPacList), DSDOCLIST(QStringLiteral("DSDOCLIST"), IBQMedList),
      DSEXMLIST(QStringLiteral("DSEXMLIST"), IBQExmList), IBQuery(QStringLiteral("IBQuery"), {}),
      qryOperation(QStringLiteral("qryOperation"), {}),
      IBQExame(QStringLiteral("IBQExame"), {QStringLiteral("select * from EXAME")}),
      IBQDBINFO(QStringLiteral("IBQDBINFO"), {QStringLiteral("select * from DB_INFO")}),
      IBQPacTable(QStringLiteral("IBQPacTable"), {QStringLiteral("select * from PACIENTE")}),
      IBQMedTable(QStringLiteral("IBQMedTable"), {QStringLiteral("select * from Medico")}),
      IBQExmData(QStringLiteral("IBQExmData"), {QStringLiteral("select * from Dados_Exame")}),
      IBQExmReload(QStringLiteral("IBQExmReload"), ReloadStatement()),
      DSPacTable(QStringLiteral("DSPacTable"), IBQPacTable), DSMedTable(QStringLiteral("DSMedTable"), IBQMedTable),
      DS_ExmData(QStringLiteral("DS_ExmData"), IBQExmData), DSExmReload(QStringLiteral("DSExmReload"), IBQExmReload),
      FConnectionName(NewConnectionName()),
      FDatabase(QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), FConnectionName))
{
    for (TDataSource* source :
         {&DSPACLIST, &DSDOCLIST, &DSEXMLIST, &DSPacTable, &DSMedTable, &DS_ExmData, &DSExmReload})
        source->SetEnabled(true);
}

TDataModule1::~TDataModule1()
{
    // The transaction ends by committing, so work not yet committed is kept when the program closes; work the
    // database refuses to commit is undone, so the connection closes with nothing left open on the server.
    try {
        if (FInTransaction) {
            CloseAll();
            try {
                CommitRetaining();
            } catch (...) {
                FInTransaction = false;
                FDatabase.rollback();
            }
            if (FInTransaction)
                FDatabase.commit();
        }
    } catch (...) {
    }
    CloseAll();
    FDatabase.close();
    FDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnectionName);
}

void TDataModule1::ConnectDatabase(const QString& path, const TDatabaseConnection& connection)
{
    if (!FDatabase.isValid())
        throw EDatabaseError(QStringLiteral("O driver QIBASE do Qt para o Firebird não está instalado"));
    FDatabase.close();
    FDatabase.setDatabaseName(connection.host.isEmpty() ? path : connection.host + QLatin1Char(':') + path);
    FDatabase.setUserName(connection.user);
    FDatabase.setPassword(connection.password);
    FDatabase.setConnectOptions(connection.role.isEmpty() ? QString()
                                                          : QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + connection.role);
    if (!FDatabase.open())
        ThrowDatabaseError(FDatabase.lastError());
    if (AfterConnect)
        AfterConnect();
}

bool TDataModule1::Connected() const { return FDatabase.isOpen(); }

void TDataModule1::PasswordChanged(const QString& password)
{
    FDatabase.setPassword(password);
    if (FApart)
        FApart->PasswordChanged(password);
}

void TDataModule1::Disconnect()
{
    if (FApart)
        FApart->Disconnect();
    CloseAll();
    if (FInTransaction) {
        FInTransaction = false;
        FDatabase.rollback();
    }
    FDatabase.close();
}

QSqlQuery TDataModule1::Run(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(FDatabase);
    if (!query.prepare(statement))
        ThrowDatabaseError(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    return query;
}

void TDataModule1::StartTransaction()
{
    if (FInTransaction)
        return;
    if (!FDatabase.transaction())
        ThrowDatabaseError(FDatabase.lastError());
    FInTransaction = true;
}

TQuery& TDataModule1::Lookup(const QString& statement, const QVariantMap& parameters)
{
    qryOperation.Close();
    qryOperation.Clear();
    qryOperation.SQL = {statement};
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        qryOperation.ParamByName(it.key(), it.value());
    Open(qryOperation);
    return qryOperation;
}

void TDataModule1::Execute(const QString& statement)
{
    IBQuery.Clear();
    IBQuery.SQL = {statement};
    ExecSQL(IBQuery);
}

void TDataModule1::ExecuteText(const QString& statement)
{
    QSqlQuery query(FDatabase);
    if (!query.exec(statement))
        ThrowDatabaseError(query.lastError());
}

void TDataModule1::Commit()
{
    CloseAll();
    if (FInTransaction) {
        // The work is committed first with the transaction kept (CommitRetaining), so a commit the database
        // refuses leaves the transaction whole and Rollback can still undo it. A refused commit of the client
        // library's own would drop the handle of a transaction the server keeps open, with its locks (an audit
        // row among them, which every workstation's next append would wait for), until the connection ends.
        CommitRetaining();
        if (!FDatabase.commit())
            ThrowDatabaseError(FDatabase.lastError());
        FInTransaction = false;
    }
    StartTransaction();
}

void TDataModule1::CommitRetaining()
{
    if (!FInTransaction)
        return;
    QSqlQuery statement(FDatabase);
    if (!statement.exec(QStringLiteral("commit retain")))
        ThrowDatabaseError(statement.lastError());
}

void TDataModule1::Rollback()
{
    CloseAll();
    if (FInTransaction) {
        FInTransaction = false;
        if (!FDatabase.rollback())
            ThrowDatabaseError(FDatabase.lastError());
    }
    StartTransaction();
}

void TDataModule1::CommitAndRefresh(const QString& kind)
{
    // The commit closes every list; those the windows were showing are opened again where they stood, whatever
    // the kind, so a list of another window never goes blank under its header.
    struct TList {
        TQuery& query;
        TDataSource& source;
        bool ofKind;
        bool open = false;
        int row = 0;
    };
    const bool patient = kind == QLatin1String("patient");
    const bool doctor = kind == QLatin1String("doctor");
    const bool examination = kind == QLatin1String("examination");
    const bool tables = !patient && !doctor && !examination;
    TList lists[] = {{IBQPacList, DSPACLIST, patient},     {IBQMedList, DSDOCLIST, doctor},
                     {IBQExmList, DSEXMLIST, examination}, {IBQPacTable, DSPacTable, tables},
                     {IBQMedTable, DSMedTable, tables},    {IBQExmData, DS_ExmData, tables},
                     {IBQExmReload, DSExmReload, tables}};
    for (TList& list : lists) {
        list.open = list.query.Active();
        list.row = list.query.CurrentRow();
    }
    Commit();
    for (TList& list : lists)
        if (list.open || list.ofKind)
            Reopen(list.query, list.source, list.open ? list.row : 0);
}

void TDataModule1::OpenApart()
{
    if (!FApart)
        FApart = std::make_unique<TDataModule1>();
    QSqlDatabase& apart = FApart->FDatabase;
    apart.close();
    apart.setDatabaseName(FDatabase.databaseName());
    apart.setUserName(FDatabase.userName());
    apart.setPassword(FDatabase.password());
    apart.setHostName(FDatabase.hostName());
    apart.setPort(FDatabase.port());
    apart.setConnectOptions(FDatabase.connectOptions());
    if (!apart.open())
        ThrowDatabaseError(apart.lastError());
    if (AfterConnect)
        AfterConnect();
}

void TDataModule1::RunApart(const std::function<void(TDataModule1&)>& work)
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Não há conexão com o banco de dados"));
    // A connection left open since its last use may have been cut meanwhile (the server restarted, an
    // administrator ended it): that one failure is not the database's answer, so work runs once more on a new one.
    bool fresh = !FApart || !FApart->Connected();
    for (;;) {
        if (!FApart || !FApart->Connected())
            OpenApart();
        TDataModule1& apart = *FApart;
        apart.User = User;
        apart.PersonalLogins = PersonalLogins;
        try {
            apart.StartTransaction();
            work(apart);
            apart.CloseAll();
            apart.FInTransaction = false;
            if (!apart.FDatabase.commit())
                ThrowDatabaseError(apart.FDatabase.lastError());
            return;
        } catch (const EDatabaseConflict&) {
            // The engine's answer, not a broken connection: the work is undone and the caller may run it again.
            apart.CloseAll();
            if (apart.FInTransaction) {
                apart.FInTransaction = false;
                apart.FDatabase.rollback();
            }
            throw;
        } catch (const EDatabaseError&) {
            // Whatever the connection still holds goes with it; the next use opens a new one.
            apart.Disconnect();
            if (fresh)
                throw;
            fresh = true;
        } catch (...) {
            apart.CloseAll();
            if (apart.FInTransaction) {
                apart.FInTransaction = false;
                apart.FDatabase.rollback();
            }
            throw;
        }
    }
}

void TDataModule1::CloseAll()
{
    for (TQuery* query : {&IBQPacList, &IBQMedList, &IBQExmList, &IBQuery, &qryOperation, &IBQExame, &IBQDBINFO,
                          &IBQPacTable, &IBQMedTable, &IBQExmData, &IBQExmReload})
        query->Close();
}

void TDataModule1::Reopen(TQuery& query, TDataSource& source, int row)
{
    Open(query);
    // The row it stood on, or the last one when the list became shorter meanwhile. The count of a long list is
    // not carried over: rows added or removed by the commit would not fit it, so the rows are fetched as needed.
    if (row > 0) {
        query.MoveTo(row);
        if (query.Eof())
            query.MoveTo(std::max(query.RecordCount() - 1, 0));
    }
    source.SetEnabled(true);
    source.AnnounceReopened();
}
