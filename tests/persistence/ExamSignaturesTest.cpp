// Signed examinations: only the responsible doctor's account signs; the signature seals the figures, texts and
// pictures, which the store and the database then refuse to change; corrections are addenda that are only ever
// added; a change made behind the program's back is found by the seal.
#include "ExamSignatures.h"
#include "AuditTrail.h"
#include "ExaminationStore.h"
#include "ImageStore.h"
#include "PolycyteError.h"
#include "ScriptedDialogs.h"
#include "StoredExamFixture.h"
#include "TestDatabase.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives each test its own TTestDatabase with two doctors and one patient, a connected module, and
// three accounts: ana and bruno as doctors tied to doctor ids 1 and 2, and tec as an operator with
// no doctor. Members are built in declaration order and destroyed in reverse, so FModule is closed
// before FDatabase and FProgram go away, and the FDialogs scope outlasts them all.
class SignatureExams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The doctors go in as Ana Souza, then Bruno Lima, and the accounts below tie ana to
        // doctor 1 and bruno to doctor 2; the patient is the one the tests read back as PAC_ID 1.
        FDatabase.Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')"),
                           QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Bruno Lima', '12345')"),
                           QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO) "
                                          "values (4321, 'Maria da Silva', 'F')")});
        FModule = FDatabase.Connect();
        TUserAccounts accounts(*FModule);
        // Creates the account with a shared password, acting as no logged-in user, then logs in
        // with it; the session user is kept only when the login returns the id just created,
        // otherwise a default TSessionUser is returned, which the tests detect through an Id that
        // is not positive.
        const auto create = [&](const char* login, TRole role, std::optional<int> doctor) {
            TAccount account;
            account.Login = QString::fromUtf8(login);
            account.Name = QStringLiteral("Dra. %1").arg(account.Login);
            account.Role = role;
            account.Doctor = doctor;
            const int id = accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
            return accounts.Login(account.Login, QStringLiteral("12345678")).User.Id == id
                       ? accounts.Login(account.Login, QStringLiteral("12345678")).User
                       : TSessionUser();
        };
        FAna = create("ana", TRole::Doctor, 1);
        FBruno = create("bruno", TRole::Doctor, 2);
        FOperator = create("tec", TRole::Operator, std::nullopt);
        // FBuffer holds the pictures that every SaveOne stores through PicturesOf.
        FillBuffer(FBuffer, {1, 1});
        // FRoot is the Database folder under the temporary program folder; it is created up front
        // because the signatures and the image lookups use it as the root of each examination's
        // folder.
        FRoot = QDir(FProgram.path()).filePath(QStringLiteral("Database"));
        QDir().mkpath(FRoot);
    }
    // Saves a fresh NewExam with the buffer's pictures and returns the id the save wrote into
    // exam.ID; a failed save is reported by EXPECT_TRUE, but the test goes on.
    int SaveOne()
    {
        TExame exam = NewExam();
        EXPECT_TRUE(TExaminationStore(*FModule, FProgram.path()).SaveExamination(exam, PicturesOf(FBuffer)));
        FModule->Commit(); // the window commits a save at once
        return exam.ID;
    }
    // A load that fails is reported and an empty TExame is returned, so the later checks fail
    // instead of the test stopping.
    TExame Load(int id)
    {
        FModule->Commit(); // see what the signatures' own transactions committed
        TExame exam;
        EXPECT_TRUE(TDExamination(*FModule).LoadExamination(id, exam));
        return exam;
    }
    // Built anew over the fixture's module and FRoot at each call; the tests choose who acts by
    // setting FModule->User before calling it.
    TExamSignatures Signatures() { return TExamSignatures(*FModule, FRoot); }

    TScriptedDialogsScope FDialogs;
    TTestDatabase FDatabase;
    QTemporaryDir FProgram;
    QString FRoot;
    std::unique_ptr<TDataModule1> FModule;
    TBFrameBuffer FBuffer;
    TSessionUser FAna, FBruno, FOperator;
};

} // namespace

// Three refusals come first, each with the fragment its message must hold, and each leaves the
// examination unsigned; only then does ana, the account tied to the responsible doctor, sign.
TEST_F(SignatureExams, SignatureOnlyTheResponsibleDoctorSignsOnce)
{
    const int id = SaveOne();
    ASSERT_GT(FAna.Id, 0);
    const struct {
        const char* who;
        TSessionUser user;
        const char* refusal;
    } refused[] = {
        {"operator", FOperator, "não permite assinar"},
        {"another doctor", FBruno, "Somente o médico responsável pelo exame (Ana Souza)"},
        {"no login", TSessionUser::WithoutLogin(), "entrar com a conta do médico"},
    };
    for (const auto& c : refused) {
        // Reassigned on every pass, so each attempt runs under the user of its case.
        FModule->User = c.user;
        try {
            Signatures().Sign(id, QString());
            ADD_FAILURE() << c.who << " signed";
        } catch (const EPolycyteError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.refusal)))
                << c.who << ": " << error.Message().toStdString();
        }
        EXPECT_FALSE(Load(id).Assinado()) << c.who;
    }

    FModule->User = FAna;
    const QString pdf = ImageStore::ExaminationFolder(FRoot, id) + QStringLiteral("/laudo-assinado.pdf");
    // The PDF path lies in the examination's own folder under FRoot and is stored as given.
    Signatures().Sign(id, pdf);
    const TExame exam = Load(id);
    ASSERT_TRUE(exam.Assinado());
    EXPECT_EQ(exam.AssinadoPor, FAna.Id);
    EXPECT_EQ(exam.AssinadoPorNome, QStringLiteral("Dra. ana"));
    EXPECT_LE(std::abs(exam.AssinadoEm.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(exam.PdfAssinado, pdf);
    // New signatures get the second seal, which fits the column.
    EXPECT_EQ(exam.Assinatura, Signatures().Seal(exam, Signatures().PatientOf(exam.PacienteID)));
    EXPECT_TRUE(exam.Assinatura.startsWith(QStringLiteral("v2:"))) << exam.Assinatura.toStdString();
    EXPECT_LE(exam.Assinatura.size(), 64);
    EXPECT_TRUE(Signatures().CheckSealed(exam).isEmpty());
    // Once the examination is signed, SignRefusal names the signer and a second Sign throws.
    EXPECT_TRUE(Signatures().SignRefusal(exam).contains(QStringLiteral("já foi assinado por Dra. ana")));
    EXPECT_THROW(Signatures().Sign(id, pdf), EPolycyteError);

    // Each audit row comes back with its fields joined by '|', so the one expected row reads
    // action, login, table, examination id and patient id 1.
    const QStringList trail = SelectRows(*FModule, QStringLiteral("select AUD_ACAO, AUD_USUARIO, AUD_TABELA, "
                                                                  "AUD_REGISTRO, AUD_PACIENTE from AUDITORIA "
                                                                  "where AUD_ACAO = 'assinar'"));
    EXPECT_EQ(trail, QStringList{QStringLiteral("assinar|ana|EXAME|%1|1").arg(id)});
}

// Signs first, then tries the store, raw SQL that changes figures, texts or the signing time, and
// a delete; each is refused, and only EXM_STATUS may still change.
TEST_F(SignatureExams, SignatureALockedExaminationRefusesEveryChangeButItsStatus)
{
    const int id = SaveOne();
    FModule->User = FAna;
    Signatures().Sign(id, QString());
    FModule->Commit();

    // Saved again from the window: refused with the reason, the pictures untouched.
    TExame again = Load(id);
    // Keeps the processed picture's bytes to show that the refused save did not write the new
    // pictures over it.
    const QString picture = ImageStore::Locate(again.ImgCropProc, FRoot, id);
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    again.Diagnostico = QStringLiteral("outro diagnóstico");
    FillBuffer(FBuffer, {1}); // other pictures
    TExaminationStore store(*FModule, FProgram.path());
    // The save fails and LastError gives the reason; the stored diagnosis is still NewExam's.
    EXPECT_FALSE(store.SaveExamination(again, PicturesOf(FBuffer)));
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("assinado"))) << store.LastError().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(Load(id).Diagnostico, NewExam().Diagnostico);

    // Behind the program's back, the database refuses too.
    for (const char* statement :
         {"update EXAME set EXM_DIAGNOSTICO = 'x' where EXM_ID = %1",
          "update EXAME set EXM_DENSIDADE = 1 where EXM_ID = %1",
          "update EXAME set EXM_ASSINADOEM = null where EXM_ID = %1", "delete from EXAME where EXM_ID = %1"}) {
        // FDatabase.Execute works outside the store, so the refusal comes from the database itself
        // and surfaces as a std::exception whose text holds the lock's message.
        try {
            FDatabase.Execute({QString::fromUtf8(statement).arg(id)});
            ADD_FAILURE() << statement << " accepted";
        } catch (const std::exception& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("O exame foi assinado")))
                << statement << ": " << error.what();
        }
    }
    // The status column is the one change the signed row still accepts.
    FDatabase.Execute({QStringLiteral("update EXAME set EXM_STATUS = 0 where EXM_ID = %1").arg(id)});
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select EXM_STATUS from EXAME where EXM_ID = %1").arg(id)),
              QStringList{"0"});
}

// Addenda are refused before signing, when blank, when longer than kAddendumWidth, and from the
// operator with EAccessDenied; after that, two doctors add one each.
TEST_F(SignatureExams, SignatureAddendaAreAddedToSignedExaminationsOnlyAndNeverChanged)
{
    const int id = SaveOne();
    FModule->User = FAna;
    EXPECT_THROW(Signatures().AddAddendum(id, QStringLiteral("cedo demais")), EPolycyteError);
    Signatures().Sign(id, QString());
    EXPECT_THROW(Signatures().AddAddendum(id, QStringLiteral("   ")), EPolycyteError);
    // kAddendumWidth + 1 characters is one over the limit.
    EXPECT_THROW(Signatures().AddAddendum(id, QString(TExamSignatures::kAddendumWidth + 1, QLatin1Char('a'))),
                 EPolycyteError);
    FModule->User = FOperator;
    EXPECT_THROW(Signatures().AddAddendum(id, QStringLiteral("do operador")), EAccessDenied);

    FModule->User = FAna;
    Signatures().AddAddendum(id, QStringLiteral("Onde se lê OD, leia-se OS."));
    FModule->User = FBruno; // another doctor may add a note to the record
    // The surrounding spaces are stripped before storing, as the Texto check below shows, and
    // bruno may add one although he is not the responsible doctor.
    Signatures().AddAddendum(id, QStringLiteral("  Revisto em junta: de acordo.  "));
    const TExame exam = Load(id);
    ASSERT_EQ(exam.Adendos.size(), 2);
    EXPECT_EQ(exam.Adendos[0].Autor, QStringLiteral("Dra. ana"));
    EXPECT_EQ(exam.Adendos[0].Texto, QStringLiteral("Onde se lê OD, leia-se OS."));
    EXPECT_EQ(exam.Adendos[1].Autor, QStringLiteral("Dra. bruno"));
    EXPECT_EQ(exam.Adendos[1].Texto, QStringLiteral("Revisto em junta: de acordo."));
    // Addenda come back in the order they were added, their times never decreasing.
    EXPECT_LE(exam.Adendos[0].Momento, exam.Adendos[1].Momento);
    EXPECT_TRUE(Signatures().CheckSealed(exam).isEmpty()) << "addenda do not touch the signed content";

    // Raw SQL that rewrites or deletes addenda, with no where clause, must throw; the count of two
    // afterwards confirms that nothing went.
    for (const char* statement : {"update ADENDO set ADE_TEXTO = 'x'", "delete from ADENDO"}) {
        EXPECT_THROW(FDatabase.Execute({QString::fromUtf8(statement)}), std::exception) << statement;
    }
    EXPECT_EQ(Load(id).Adendos.size(), 2);
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select AUD_ACAO, AUD_USUARIO from AUDITORIA where AUD_ACAO = "
                                                  "'adendo' order by AUD_ID")),
              QStringList({"adendo|ana", "adendo|bruno"}));
    // Adding addenda keeps the audit trail's own verification passing.
    EXPECT_TRUE(TAuditTrail(*FModule).Verify().Ok());
}

TEST_F(SignatureExams, SignatureTheSealFindsAChangeMadeBehindTheProgramsBack)
{
    const int id = SaveOne();
    FModule->User = FAna;
    Signatures().Sign(id, QString());
    const TExame signedExam = Load(id);

    // The lock trigger is switched off in one Execute, and the update and the reactivation run in
    // the next, so the row change gets past the lock.
    FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive")});
    FDatabase.Execute({QStringLiteral("update EXAME set EXM_DENSIDADE = 2600 where EXM_ID = %1").arg(id),
                       QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
    EXPECT_TRUE(Signatures().CheckSealed(Load(id)).contains(QStringLiteral("foi alterado depois da assinatura")));

    // A picture rewritten on disk is found as well.
    const QString picture = ImageStore::Locate(signedExam.ImgCropOrig, FRoot, id);
    ASSERT_FALSE(picture.isEmpty());
    // signedExam was loaded before the row changed, and CheckSealed on it finds nothing, so the
    // check compares the values in the examination it is given, plus the pictures on disk, with
    // the seal; only the rewritten picture then breaks it.
    EXPECT_TRUE(Signatures().CheckSealed(signedExam).isEmpty());
    ImageStore::WriteBitmap(Filled(120, 90, QColor(1, 2, 3)), picture);
    EXPECT_FALSE(Signatures().CheckSealed(signedExam).isEmpty());
}

// Every tampering an attacker with isql or a file manager could do to a signed examination, one signed examination
// each: the seal finds it and names exactly what changed; the untouched examination stays intact.
TEST_F(SignatureExams, SealEachTamperingIsFoundAndNamed)
{
    FModule->User = FAna;
    // Three factories turn a statement or a file name into a tamper step that takes the
    // examination id: row runs SQL on EXAME with the lock trigger off and then on again, picture
    // overwrites one file in the examination's folder, and patient runs SQL on PACIENTE with no
    // trigger switched off.
    const auto row = [this](const char* statement) {
        return [this, statement](int id) {
            FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"),
                               QString::fromUtf8(statement).arg(id),
                               QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
        };
    };
    const auto picture = [this](const char* name) {
        return [this, name](int id) {
            const QString path = ImageStore::ExaminationFolder(FRoot, id) + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
            ImageStore::WriteBitmap(Filled(120, 90, QColor(200, 1, 2)), path);
        };
    };
    const auto patient = [this](const char* statement) {
        return [this, statement](int) { FDatabase.Execute({QString::fromUtf8(statement)}); };
    };
    const struct {
        const char* what;
        std::vector<std::function<void(int)>> tamper;
        QStringList changed;
    } cases[] = {
        {"density in the row", {row("update EXAME set EXM_DENSIDADE = 3500 where EXM_ID = %1")}, {"densidade"}},
        {"diagnosis",
         {row("update EXAME set EXM_DIAGNOSTICO = 'Endotélio normal' where EXM_ID = %1")},
         {"diagnóstico"}},
        {"traced figures",
         {row("update EXAME set EXM_BORDAS_CELULAS = 90, EXM_BORDAS_DENSIDADE = 2400 where EXM_ID = %1")},
         {"números por bordas"}},
        {"Original.bmp replaced", {picture("Original.bmp")}, {"imagem Original.bmp"}},
        {"Crop.bmp replaced", {picture("Crop.bmp")}, {"imagem Crop.bmp"}},
        {"Process.bmp replaced", {picture("Process.bmp")}, {"imagem Process.bmp"}},
        {"patient renamed",
         {patient("update PACIENTE set PAC_NOME = 'Mariana da Silva' where PAC_ID = 1")},
         {"nome do paciente"}},
        {"birth date changed",
         {patient("update PACIENTE set PAC_NASCIMENTO = '1950-01-31' where PAC_ID = 1")},
         {"data de nascimento"}},
        {"record number changed",
         {patient("update PACIENTE set PAC_PRONTUARIO = 9999 where PAC_ID = 1")},
         {"prontuário"}},
        {"density and the whole frame",
         {row("update EXAME set EXM_DENSIDADE = 3500 where EXM_ID = %1"), picture("Original.bmp")},
         {"densidade", "imagem Original.bmp"}},
    };
    // Each case saves and signs a new examination, since a signed one cannot be saved again;
    // patient changes stay in place for later cases, whose seals then cover the changed patient,
    // so each case still starts intact.
    for (const auto& c : cases) {
        const int id = SaveOne();
        Signatures().Sign(id, QString());
        const TExame signedExam = Load(id);
        const TSealCheck before = Signatures().Check(signedExam, Signatures().PatientOf(1));
        // Fresh signatures use the second form, version 2.
        EXPECT_EQ(before.State, TSealCheck::TState::Intact) << c.what;
        EXPECT_EQ(before.Version, 2) << c.what;
        for (const auto& step : c.tamper)
            step(id);
        const TExame now = Load(id);
        const TSealCheck check = Signatures().Check(now, Signatures().PatientOf(1));
        EXPECT_TRUE(check.Broken()) << c.what;
        // Changed must name exactly the tampered parts, in the listed order, and Warning puts
        // them, joined by ", ", in parentheses; e.g. the last case gives "(densidade, imagem
        // Original.bmp)".
        EXPECT_EQ(check.Changed, c.changed) << c.what << ": " << check.Changed.join(", ").toStdString();
        EXPECT_EQ(check.Warning(), QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura "
                                                  "(%1). A assinatura não vale para esta cópia.")
                                       .arg(c.changed.join(QStringLiteral(", "))))
            << c.what;
    }
}

// The audit trail keeps the manifest beside the seal; one rewritten there names nothing, and the seal is broken
// all the same. A picture that cannot be read is said so, and a broken seal is recorded.
TEST_F(SignatureExams, SealAManifestRewrittenInTheTrailNamesNothingAndABrokenSealIsRecorded)
{
    // Signs, then changes the observation behind the lock and rewrites the matching entry in the
    // signing's audit manifest, switching off the trail's own lock trigger to do so.
    FModule->User = FAna;
    const int id = SaveOne();
    Signatures().Sign(id, QString());
    FModule->Commit(); // see what the signature's own transaction committed
    const QStringList detail = SelectRows(
        *FModule,
        QStringLiteral("select AUD_DETALHE from AUDITORIA where AUD_ACAO = 'assinar' and AUD_REGISTRO = %1").arg(id));
    ASSERT_EQ(detail.size(), 1);
    // The signing's audit detail holds the manifest, field names followed by their values, such as
    // EXM_DENSIDADE=.
    EXPECT_TRUE(detail.front().contains(QStringLiteral("EXM_DENSIDADE="))) << detail.front().toStdString();
    // The replace puts "00" after EXM_OBSERVACAO= in the stored manifest, so the manifest no
    // longer matches what was signed.
    FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"),
                       QStringLiteral("update EXAME set EXM_OBSERVACAO = 'nada' where EXM_ID = %1").arg(id),
                       QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO inactive"),
                       QStringLiteral("update AUDITORIA set AUD_DETALHE = replace(AUD_DETALHE, 'EXM_OBSERVACAO=', "
                                      "'EXM_OBSERVACAO=00') where AUD_ACAO = 'assinar'"),
                       QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO active")});
    const TExame exam = Load(id);
    TSealCheck check = Signatures().Check(exam, Signatures().PatientOf(1));
    EXPECT_TRUE(check.Broken());
    // With the manifest rewritten, the check cannot name the changed part, so Changed is empty and
    // the warning has no list in parentheses.
    EXPECT_TRUE(check.Changed.isEmpty()) << check.Changed.join(", ").toStdString();
    EXPECT_EQ(check.Warning(), QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da assinatura. A "
                                              "assinatura não vale para esta cópia."));

    // RecordBroken returns true and, after the commit, leaves one 'selo violado' row for this
    // examination and patient 1.
    EXPECT_TRUE(Signatures().RecordBroken(exam, check));
    FModule->Commit();
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select AUD_ACAO, AUD_REGISTRO, AUD_PACIENTE, AUD_DETALHE from "
                                                  "AUDITORIA where AUD_ACAO = 'selo violado'")),
              QStringList{QStringLiteral("selo violado|%1|1|conteúdo alterado depois da assinatura").arg(id)});
    // The rewritten row breaks the trail's own chain as well.
    EXPECT_EQ(TAuditTrail(*FModule).Verify().Fault, TAuditVerification::TFault::Hash);

    // With a picture removed, the content can no longer be read rather than differing, and the
    // warning says it could not be checked, quoting the image read error.
    QFile::remove(ImageStore::ExaminationFolder(FRoot, id) + QStringLiteral("/Process.bmp"));
    check = Signatures().Check(exam, Signatures().PatientOf(1));
    EXPECT_TRUE(check.Broken());
    EXPECT_TRUE(check.Warning().startsWith(QStringLiteral("ATENÇÃO: o conteúdo assinado deste exame não pôde ser "
                                                          "conferido (A imagem do exame não pôde ser lida")))
        << check.Warning().toStdString();
}

// A signature sealed before the second seal existed still verifies with what it covered, and says what it does not
// vouch for; a change to what it covered still breaks it.
TEST_F(SignatureExams, SealAnOldSealStillVerifiesWithWhatItCovered)
{
    FModule->User = FAna;
    const int id = SaveOne();
    Signatures().Sign(id, QString());
    // The first-form seal is ContentHash's 64 characters with no prefix; writing it over the
    // stored signature makes the examination look as if it had been signed under the first form.
    const QString old = Signatures().ContentHash(Load(id));
    ASSERT_EQ(old.size(), 64);
    FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"),
                       QStringLiteral("update EXAME set EXM_ASSINATURA = '%1' where EXM_ID = %2").arg(old).arg(id),
                       QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
    TSealCheck check = Signatures().Check(Load(id), Signatures().PatientOf(1));
    // Version 1 counts as intact, but its CoverageNote lists what it does not vouch for, starting
    // with the patient's identification.
    EXPECT_EQ(check.State, TSealCheck::TState::Intact);
    EXPECT_EQ(check.Version, 1);
    EXPECT_TRUE(check.CoverageNote().contains(QStringLiteral("não conferidos: identificação do paciente")))
        << check.CoverageNote().toStdString();

    // What the old seal never covered leaves it intact, and the note keeps saying it is not vouched for.
    FDatabase.Execute({QStringLiteral("update PACIENTE set PAC_NOME = 'Outra Pessoa' where PAC_ID = 1")});
    ImageStore::WriteBitmap(Filled(640, 480, Qt::white),
                            ImageStore::ExaminationFolder(FRoot, id) + QStringLiteral("/Original.bmp"));
    // The patient rename and the new Original.bmp leave the version 1 seal intact.
    check = Signatures().Check(Load(id), Signatures().PatientOf(1));
    EXPECT_EQ(check.State, TSealCheck::TState::Intact);
    EXPECT_FALSE(check.CoverageNote().isEmpty());

    FDatabase.Execute({QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO inactive"),
                       QStringLiteral("update EXAME set EXM_DENSIDADE = 3500 where EXM_ID = %1").arg(id),
                       QStringLiteral("alter trigger EXAME_ASSINADO_ALTERACAO active")});
    // The density is covered by the first form too, so the seal breaks; a broken seal carries no
    // coverage note, and the warning is the plain one.
    check = Signatures().Check(Load(id), Signatures().PatientOf(1));
    EXPECT_TRUE(check.Broken());
    EXPECT_EQ(check.Version, 1);
    EXPECT_TRUE(check.CoverageNote().isEmpty());
    EXPECT_TRUE(check.Warning().startsWith(QStringLiteral("ATENÇÃO: o conteúdo deste exame foi alterado depois da "
                                                          "assinatura.")))
        << check.Warning().toStdString();
}

namespace {

// The same examinations and accounts, for who writes the diagnosis.
class SeveralPeopleDiagnosis : public SignatureExams {
protected:
    // Each read opens a new connection through FDatabase, so it sees only committed work; the
    // fields of each row come joined by '|', diagnosis first.
    QStringList Stored(int id)
    {
        return SelectRows(*FDatabase.Connect(), QStringLiteral("select EXM_DIAGNOSTICO, EXM_OBSERVACAO, EXM_DATA, "
                                                               "EXM_HORA from EXAME where EXM_ID = %1")
                                                    .arg(id));
    }
    // The action is pasted into the query, and the rows come ordered by AUD_ID, oldest first.
    QStringList Trail(const char* action)
    {
        return SelectRows(*FDatabase.Connect(),
                          QStringLiteral("select AUD_USUARIO, AUD_DETALHE from AUDITORIA where AUD_ACAO = '%1' "
                                         "order by AUD_ID")
                              .arg(QString::fromUtf8(action)));
    }
};

} // namespace

// The operator saves the examination and writes its observations; a diagnosis is the doctor's, and an operator's
// save that would write or change one is refused whole, told plainly and kept in the trail. Without logins anyone
// writes it, as before accounts existed.
TEST_F(SeveralPeopleDiagnosis, TheOperatorWritesObservationsAndOnlyADoctorTheDiagnosis)
{
    // NewExam carries a diagnosis, so the operator's first save is refused whole: nothing is
    // stored, the id stays at -1, and one 'diagnóstico recusado' row names tec.
    TExaminationStore store(*FModule, FProgram.path());
    FModule->User = FOperator;
    TExame typed = NewExam();
    EXPECT_FALSE(store.SaveExamination(typed, PicturesOf(FBuffer)));
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("O diagnóstico é escrito pelo médico")))
        << store.LastError().toStdString();
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("Nada foi gravado")));
    EXPECT_EQ(typed.ID, -1) << "the record stays as it was";
    FModule->Commit();
    EXPECT_EQ(SelectRows(*FDatabase.Connect(), QStringLiteral("select count(*) from EXAME")), QStringList{"0"});
    ASSERT_EQ(Trail("diagnóstico recusado").size(), 1);
    EXPECT_TRUE(Trail("diagnóstico recusado").first().startsWith(QStringLiteral("tec|")));

    // Observations only: stored, and saved again with new observations.
    TExame exam = NewExam();
    // With the diagnosis cleared, the operator's save succeeds, and a second save updates the same
    // row with the new observations.
    exam.Diagnostico.clear();
    ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(FBuffer))) << store.LastError().toStdString();
    FModule->Commit();
    exam.Observacao = QStringLiteral("paciente colaborou\n");
    ASSERT_TRUE(store.SaveExamination(exam, PicturesOf(FBuffer))) << store.LastError().toStdString();
    FModule->Commit();
    // Sections 0 to 1 are the diagnosis and the observation: an empty diagnosis, then the
    // observation without its trailing newline.
    EXPECT_EQ(Stored(exam.ID).first().section(QLatin1Char('|'), 0, 1), QStringLiteral("|paciente colaborou"));

    // The doctor writes the diagnosis; the operator may still save the examination that carries it unchanged,
    // but not change it, nor blank it.
    FModule->User = FAna;
    // ana writes the diagnosis through ReviseTexts and keeps the observation as it was.
    ASSERT_TRUE(store.ReviseTexts(exam, QStringLiteral("Endotélio normal\n"), exam.Observacao))
        << store.LastError().toStdString();
    FModule->Commit();
    FModule->User = FOperator;
    exam.Observacao = QStringLiteral("revisto\n");
    // The operator's save is accepted because the diagnosis it carries equals the stored one; only
    // the observation changes.
    EXPECT_TRUE(store.SaveExamination(exam, PicturesOf(FBuffer))) << store.LastError().toStdString();
    FModule->Commit();
    // A different diagnosis and a blank one are both refused, by the save and by ReviseTexts
    // alike.
    for (const char* diagnosis : {"Guttata\n", ""}) {
        TExame changed = exam;
        changed.Diagnostico = QString::fromUtf8(diagnosis);
        EXPECT_FALSE(store.SaveExamination(changed, PicturesOf(FBuffer))) << diagnosis;
        EXPECT_FALSE(store.ReviseTexts(changed, changed.Diagnostico, changed.Observacao)) << diagnosis;
        FModule->Commit();
    }
    EXPECT_EQ(Stored(exam.ID).first().section(QLatin1Char('|'), 0, 1), QStringLiteral("Endotélio normal|revisto"));

    // With no login, a NewExam that carries a diagnosis is saved.
    FModule->User = TSessionUser::WithoutLogin();
    TExame alone = NewExam();
    EXPECT_TRUE(store.SaveExamination(alone, PicturesOf(FBuffer))) << store.LastError().toStdString();
    FModule->Commit();
}

// A stored examination's texts are revised by its responsible doctor's own account until it is signed: in place,
// keeping the examination's date and time and everything else, the old and new texts in the trail. Everyone else
// is told why not and nothing changes.
TEST_F(SeveralPeopleDiagnosis, OnlyTheResponsibleDoctorRevisesTheStoredTextsUntilSigned)
{
    const int id = SaveOne();
    // before holds the stored texts, date and time that each refusal must leave exactly as they
    // are.
    const QStringList before = Stored(id);
    TExaminationStore store(*FModule, FProgram.path());
    const struct {
        const char* who;
        TSessionUser user;
        const char* refusal;
    } refused[] = {
        {"operator", FOperator, "não permite emitir"},
        {"another doctor", FBruno, "Somente o médico responsável"},
        {"no login", TSessionUser::WithoutLogin(), "[SECURITY] login=1"},
    };
    // Each refusal reloads the examination, offers a new observation, checks the message fragment
    // and commits, and the stored row must then still equal before.
    for (const auto& c : refused) {
        FModule->User = c.user;
        TExame exam = Load(id);
        EXPECT_FALSE(store.ReviseTexts(exam, exam.Diagnostico, QStringLiteral("de %1\n").arg(c.who))) << c.who;
        EXPECT_TRUE(store.LastError().contains(QString::fromUtf8(c.refusal)))
            << c.who << ": " << store.LastError().toStdString();
        FModule->Commit();
        EXPECT_EQ(Stored(id), before) << c.who;
    }

    FModule->User = FAna;
    TExame exam = Load(id);
    // ReviseTexts also updates the examination passed in, as the diagnosis check right after
    // shows.
    ASSERT_TRUE(store.ReviseTexts(exam, QStringLiteral("Córnea guttata\n"), QStringLiteral("Rever em 6 meses\n")))
        << store.LastError().toStdString();
    EXPECT_EQ(exam.Diagnostico, QStringLiteral("Córnea guttata\n"));
    FModule->Commit();
    const QStringList after = Stored(id);
    EXPECT_EQ(after.first().section(QLatin1Char('|'), 0, 1), QStringLiteral("Córnea guttata|Rever em 6 meses"));
    // Sections 2 onward are EXM_DATA and EXM_HORA, which the revision must leave as they were.
    EXPECT_EQ(after.first().section(QLatin1Char('|'), 2), before.first().section(QLatin1Char('|'), 2))
        << "the examination's own date and time";
    EXPECT_EQ(Load(id).Figures.Density, NewExam().Figures.Density);
    // The latest 'salvar' row is ana's, and its JSON detail lists the changed text columns but not
    // EXM_DATA, which stayed the same.
    const QStringList saves = Trail("salvar");
    ASSERT_FALSE(saves.isEmpty());
    EXPECT_TRUE(saves.last().startsWith(QStringLiteral("ana|{\"EXM_DIAGNOSTICO\":"))) << saves.last().toStdString();
    EXPECT_TRUE(saves.last().contains(QStringLiteral("EXM_OBSERVACAO")));
    EXPECT_FALSE(saves.last().contains(QStringLiteral("EXM_DATA")));

    // Saving the same texts again writes nothing and records nothing.
    ASSERT_TRUE(store.ReviseTexts(exam, exam.Diagnostico, exam.Observacao));
    FModule->Commit();
    EXPECT_EQ(Trail("salvar").size(), saves.size());

    // Signed, the texts are sealed: addenda are the way on.
    Signatures().Sign(id, QString());
    TExame sealed = Load(id);
    // After Sign the texts are refused with a message pointing to addenda, and the stored row
    // still equals after.
    EXPECT_FALSE(store.ReviseTexts(sealed, QStringLiteral("outro\n"), sealed.Observacao));
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("adendo"))) << store.LastError().toStdString();
    FModule->Commit();
    EXPECT_EQ(Stored(id), after);
}
