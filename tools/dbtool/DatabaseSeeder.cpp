/*
 * Generates made-up doctors, patients and examinations from one seeded std::mt19937 and inserts
 * them through the data module's database. SeedDatabase first reads the highest record number and
 * doctor key, then inserts doctors, then patients, then examinations, in that order. A shared
 * insertRows helper commits every batch and reports progress against one running count. The keys
 * returned by the doctor and patient inserts are kept in vectors, and each examination draws its
 * doctor and patient from them. All values come from TGenerator in a fixed order of calls, so the
 * same seed and counts give the same rows with the same standard library.
 */
#include "DatabaseSeeder.h"

#include "SqlError.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>
#include <random>
#include <vector>

namespace {

// Fixed pools that Name draws from, each split on commas once when the program starts.
const QStringList kWomen =
    QString::fromUtf8(
        "Maria,Ana,Francisca,Antônia,Adriana,Juliana,Márcia,Fernanda,Patrícia,Aline,Sandra,Camila,Amanda,Bruna,"
        "Jéssica,Letícia,Júlia,Luciana,Vanessa,Mariana,Gabriela,Vitória,Beatriz,Débora,Cecília,Inês,Sônia,Conceição,"
        "Lúcia,Helena,Rosângela,Cláudia,Simone,Tânia,Regina,Raquel,Lívia,Natália,Priscila,Célia")
        .split(QLatin1Char(','));
const QStringList kMen =
    QString::fromUtf8(
        "José,João,Antônio,Francisco,Carlos,Paulo,Pedro,Lucas,Luiz,Marcos,Luís,Gabriel,Rafael,Daniel,Marcelo,Bruno,"
        "Eduardo,Felipe,Raimundo,Rodrigo,Sérgio,Fábio,Márcio,André,Vinícius,Caio,Otávio,Sebastião,Joaquim,Flávio,"
        "Rogério,Cláudio,Júlio,Mário,Álvaro,Inácio,Benedito,Geraldo,Túlio,Nélson")
        .split(QLatin1Char(','));
const QStringList kSurnames =
    QString::fromUtf8(
        "Silva,Santos,Oliveira,Souza,Rodrigues,Ferreira,Alves,Pereira,Lima,Gomes,Costa,Ribeiro,Martins,Carvalho,"
        "Almeida,Lopes,Soares,Fernandes,Vieira,Barbosa,Rocha,Dias,Nascimento,Andrade,Moreira,Nunes,Marques,Machado,"
        "Mendes,Freitas,Cardoso,Ramos,Gonçalves,Santana,Teixeira,Araújo,Conceição,Brandão,Magalhães,Falcão,Guimarães,"
        "Assunção,Simões,Leão,Gusmão,Romão,Camargo,Prado,Xavier,Cavalcanti")
        .split(QLatin1Char(','));
const QStringList kParticles = QString::fromUtf8("da,dos,de,das").split(QLatin1Char(','));
// kCities and kStates are parallel lists of 18 entries each, so one drawn index picks a city
// together with its state.
const QStringList kCities =
    QString::fromUtf8(
        "São Paulo,Rio de Janeiro,Belo Horizonte,Brasília,Salvador,Fortaleza,Curitiba,Recife,Goiânia,Belém,"
        "Porto Alegre,São Luís,Maceió,Teresina,João Pessoa,Florianópolis,Cuiabá,Ribeirão Preto")
        .split(QLatin1Char(','));
const QStringList kStates =
    QString::fromUtf8("SP,RJ,MG,DF,BA,CE,PR,PE,GO,PA,RS,MA,AL,PI,PB,SC,MT,SP").split(QLatin1Char(','));

class TGenerator {
public:
    explicit TGenerator(std::uint32_t seed) : FRandom(seed) {}

    // Both bounds are inclusive, so Int(0, 2) == 0 is a one-in-three chance; Real draws from the
    // half-open range [low, high).
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }
    double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(FRandom); }
    const QString& Pick(const QStringList& list) { return list[Int(0, static_cast<int>(list.size()) - 1)]; }

    // A first name, then a second given name one time in three, a particle one time in four, and
    // always two surnames, cut to 50 characters.
    QString Name(bool woman)
    {
        QString name = Pick(woman ? kWomen : kMen);
        if (Int(0, 2) == 0)
            name += QLatin1Char(' ') + Pick(woman ? kWomen : kMen);
        if (Int(0, 3) == 0)
            name += QLatin1Char(' ') + Pick(kParticles);
        name += QLatin1Char(' ') + Pick(kSurnames);
        name += QLatin1Char(' ') + Pick(kSurnames);
        return name.left(50);
    }

    // Nine random digits and the two check digits that make the number valid.
    QString CPF()
    {
        QString base;
        for (int i = 0; i < 9; ++i)
            base += QChar(u'0' + Int(0, 9));
        // Tries every pair of check digits from 00 to 99 and returns the first one that IsValidCPF
        // accepts; if none is accepted, the nine digits are followed by 00.
        for (int check = 0; check < 100; ++check) {
            const QString candidate = base + QStringLiteral("%1").arg(check, 2, 10, QLatin1Char('0'));
            if (TBDPolycyte::IsValidCPF(candidate))
                return candidate;
        }
        return base + QStringLiteral("00");
    }

    // A two-digit area code from 11 to 99, then a nine-digit number that starts with 9, for
    // example (31) 94567-1234.
    QString Phone() { return QStringLiteral("(%1) 9%2-%3").arg(Int(11, 99)).arg(Int(1000, 9999)).arg(Int(1000, 9999)); }

private:
    std::mt19937 FRandom;
};

// Turns a failed exec into the thrown database error that reaches SeedDatabase's caller.
void Exec(QSqlQuery& query)
{
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
}

} // namespace

void SeedDatabase(TDataModule1& module, const TSeedCounts& counts,
                  const std::function<void(long long, long long)>& progress)
{
    TGenerator random(counts.seed);
    // Examinations point at the patients and doctors written here, so they need both.
    const int examinations = counts.patients > 0 && counts.doctors > 0 ? counts.examinations : 0;
    // Summed as long long so that large counts cannot overflow an int; examinations is zero when
    // they are skipped, so done can still reach total.
    const long long total = static_cast<long long>(counts.patients) + examinations + counts.doctors;
    long long done = 0;
    const QDate today = QDate::currentDate();

    // Inserts rows with one prepared statement, committing in batches. A statement belongs to the
    // transaction it was prepared in, so it is prepared again after each commit. With ids, the statement
    // returns the key the database gave each row, and the keys are kept in order.
    const auto insertRows = [&](const QString& statement, int rows, std::vector<int>* ids,
                                const std::function<void(QSqlQuery&)>& bind) {
        // For example, 45000 rows run as batches of 20000, 20000 and 5000, and each batch has its
        // own prepared query and its own commit.
        constexpr int kBatch = 20000;
        for (int first = 0; first < rows; first += kBatch) {
            QSqlQuery query(module.Database());
            if (!query.prepare(statement))
                ThrowDatabaseError(query.lastError());
            for (int i = first; i < std::min(rows, first + kBatch); ++i) {
                bind(query);
                Exec(query);
                if (ids) {
                    if (!query.next())
                        ThrowDatabaseError(query.lastError());
                    ids->push_back(query.value(0).toInt());
                }
                // done is shared by all three insertRows calls, so progress counts the rows of
                // every table together and is reported every 2000 rows.
                if (++done % 2000 == 0)
                    progress(done, total);
            }
            // The batch's query is finished and dropped before Commit, so no statement of the old
            // transaction is used again; the next batch prepares a fresh one.
            query.finish();
            query = QSqlQuery();
            module.Commit();
        }
    };

    // Record and registration numbers continue after the highest ones in use. The keys are the database's own:
    // its generators run ahead of the highest key whenever inserts were rolled back (an interrupted seed), so
    // the examinations take the keys the inserts return, never a guess from the highest one.
    QSqlQuery first(module.Database());
    // One round trip reads both maxima; coalesce gives 0 for an empty table, so numbering then
    // starts at 1.
    if (!first.exec(QStringLiteral("select (select coalesce(max(PAC_PRONTUARIO), 0) from PACIENTE), "
                                   "(select coalesce(max(MED_ID), 0) from MEDICO) from RDB$DATABASE")) ||
        !first.next())
        ThrowDatabaseError(first.lastError());
    const int firstRecord = first.value(0).toInt() + 1;
    const int firstDoctor = first.value(1).toInt() + 1;
    // Releases the query before the inserts begin.
    first = QSqlQuery();
    std::vector<int> doctorIds;
    std::vector<int> patientIds;

    // Counts up from one past the highest MED_ID and ends each CRM, so the CRMs written in one run
    // differ from each other.
    int doctorNumber = firstDoctor;
    insertRows(QStringLiteral("insert into MEDICO (MED_NOME, MED_SEXO, MED_CRM, MED_ESPECIALIDADE, MED_CIDADE, "
                              "MED_UF, MED_FONE1) values (?, ?, ?, ?, ?, ?, ?) returning MED_ID"),
               counts.doctors, &doctorIds, [&](QSqlQuery& doctor) {
                   // The name is cut to 44 characters before the title is put in front, so the
                   // bound name is at most 49 characters with "Dra. ".
                   const bool woman = random.Int(0, 1) == 1;
                   doctor.addBindValue((woman ? QStringLiteral("Dra. ") : QStringLiteral("Dr. ")) +
                                       random.Name(woman).left(44));
                   doctor.addBindValue(woman ? QStringLiteral("F") : QStringLiteral("M"));
                   doctor.addBindValue(QStringLiteral("%1-%2").arg(random.Int(10000, 99999)).arg(doctorNumber++));
                   doctor.addBindValue(random.Int(0, 1) ? QStringLiteral("Córnea") : QStringLiteral("Oftalmologia"));
                   // One index picks both the city and the state; here the city is cut to 30
                   // characters, while the patient's city is bound uncut.
                   const int city = random.Int(0, static_cast<int>(kCities.size()) - 1);
                   doctor.addBindValue(kCities[city].left(30));
                   doctor.addBindValue(kStates[city]);
                   doctor.addBindValue(random.Phone());
               });

    int record = firstRecord;
    insertRows(QStringLiteral(
                   "insert into PACIENTE (PAC_STATUS, PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_CPF, "
                   "PAC_NASCIMENTO, PAC_CIDADE, PAC_UF, PAC_FONE1, PAC_EMAIL) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                   "returning PAC_ID"),
               counts.patients, &patientIds, [&](QSqlQuery& patient) {
                   const bool woman = random.Int(0, 1) == 1;
                   const QString name = random.Name(woman);
                   const int city = random.Int(0, static_cast<int>(kCities.size()) - 1);
                   // Status 0 for about one patient in twenty, and 1 for the others.
                   patient.addBindValue(random.Int(0, 19) == 0 ? 0 : 1);
                   patient.addBindValue(record++);
                   patient.addBindValue(name);
                   patient.addBindValue(woman ? QStringLiteral("F") : QStringLiteral("M"));
                   // About one patient in ten gets an empty QString instead of a generated CPF.
                   patient.addBindValue(random.Int(0, 9) == 0 ? QString() : random.CPF());
                   // Birth dates range from one year to 95 × 365 days before today.
                   patient.addBindValue(today.addDays(-random.Int(365, 95 * 365)));
                   patient.addBindValue(kCities[city]);
                   patient.addBindValue(kStates[city]);
                   patient.addBindValue(random.Phone());
                   patient.addBindValue(random.Int(0, 2) == 0 ? QString()
                                                              : name.section(QLatin1Char(' '), 0, 0).toLower() +
                                                                    QStringLiteral("@exemplo.com.br"));
               });

    insertRows(
        QStringLiteral(
            "insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_FIX_SIDE, EXM_FIX_POS, "
            "EXM_TOTALCELULAS, EXM_AREAANALISADA, EXM_DENSIDADE, EXM_DP, EXM_AREAMIN, EXM_AREAMED, EXM_AREAMAX, "
            "EXM_HEXAGONAIS, EXM_COEFVAR, EXM_TOTALIMG, EXM_PAQUIMETRIA, EXM_MORPHOINFO, EXM_MEGATINFO, "
            "EXM_DIAGNOSTICO) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        examinations, nullptr, [&](QSqlQuery& exam) {
            // Cell counts always add up to cells. For example, 100 cells at 50 percent give 50
            // hexagons; with 2 fours, fives are (100 − 50 − 2) / 2 = 24, sevens are 24 × 2 / 3 =
            // 16, and others are the remaining 8.
            const int cells = random.Int(60, 220);
            const double meanArea = random.Real(300, 600);
            const int hexagons = cells * random.Int(40, 70) / 100;
            const int fours = random.Int(0, 3);
            const int fives = (cells - hexagons - fours) / 2;
            const int sevens = (cells - hexagons - fours - fives) * 2 / 3;
            const int others = cells - hexagons - fours - fives - sevens;
            // Neither vector is empty here, because examinations is zero unless both counts are
            // positive, and insertRows stores one key per inserted row.
            exam.addBindValue(doctorIds[random.Int(0, static_cast<int>(doctorIds.size()) - 1)]);
            exam.addBindValue(patientIds[random.Int(0, static_cast<int>(patientIds.size()) - 1)]);
            exam.addBindValue(today.addDays(-random.Int(0, 10 * 365)));
            // Times range from 08:00:00 to 18:59:59, and dates go up to ten years back.
            exam.addBindValue(QTime(random.Int(8, 18), random.Int(0, 59), random.Int(0, 59)));
            exam.addBindValue(random.Int(0, 1));
            exam.addBindValue(random.Int(0, 2) == 0 ? QString()
                                                    : (random.Int(0, 1) ? QStringLiteral("N") : QStringLiteral("T")));
            // An even value from 0 to 12.
            exam.addBindValue(random.Int(0, 6) * 2);
            exam.addBindValue(cells);
            // For example, a mean area of 400 over 100 cells gives 100 × 400 / 1e6 = 0.04 here and
            // 1e6 / 400 = 2500 on the next line.
            exam.addBindValue(cells * meanArea / 1e6);
            exam.addBindValue(static_cast<int>(1e6 / meanArea));
            // The deviation is 20 to 45 percent of the mean, while the minimum and maximum are
            // fixed multiples of 0.4 and 2.1 of it.
            exam.addBindValue(meanArea * random.Real(0.2, 0.45));
            exam.addBindValue(meanArea * 0.4);
            exam.addBindValue(meanArea);
            exam.addBindValue(meanArea * 2.1);
            exam.addBindValue(hexagons);
            exam.addBindValue(random.Real(0.2, 0.45));
            exam.addBindValue(random.Int(1, 5));
            exam.addBindValue(random.Int(480, 620));
            // The five cell counts in that order, whose sum is cells.
            exam.addBindValue(
                QStringLiteral("%1;%2;%3;%4;%5").arg(fours).arg(fives).arg(hexagons).arg(sevens).arg(others));
            // Seven fields with zeros at both ends; for 100 cells the string reads
            // 0;10;25;33;20;10;0.
            exam.addBindValue(QStringLiteral("0;%1;%2;%3;%4;%5;0")
                                  .arg(cells / 10)
                                  .arg(cells / 4)
                                  .arg(cells / 3)
                                  .arg(cells / 5)
                                  .arg(cells / 10));
            // A diagnosis for about one examination in five, and an empty string for the others.
            exam.addBindValue(random.Int(0, 4) == 0 ? QStringLiteral("Córnea guttata") : QString());
        });
    // A final report, so the caller sees done equal to total even when the total is not a multiple
    // of 2000.
    progress(done, total);
}
