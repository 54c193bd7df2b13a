// Who is working at this workstation and what their role lets them do. The data module carries the session's
// user, so every window, the access layer and the audit trail see the same one.
#pragma once

#include "PolycyteError.h"

#include <QString>
#include <optional>

// USUARIO.USU_PERFIL; each role can do everything the one before it can.
enum class TRole { Operator = 0, Doctor = 1, Administrator = 2 };

// What a command needs.
enum class TRight {
    Register,   // register and change patients and doctors
    Capture,    // capture and analyse an examination
    Save,       // save an examination
    Report,     // write the diagnosis, print, PDF, DICOM, PACS, list export
    Sign,       // sign a saved examination and add addenda
    Administer, // accounts, configuration, calibration, backups, the audit trail
};

struct TSessionUser {
    int Id = 0;    // USUARIO.USU_ID; 0 for the workstation without logins
    QString Login; // the account, or the system's user name without logins
    QString Name;  // as shown and printed
    TRole Role = TRole::Administrator;
    std::optional<int> Doctor; // the doctor of the register a doctor's account is

    bool Allows(TRight right) const;
    // The workstation without logins ([SECURITY] login=0): everything is allowed, as one person's practice works.
    static TSessionUser WithoutLogin();
    // A user nobody logged in as yet: nothing is allowed.
    static TSessionUser Nobody();
    bool LoggedIn() const { return Id != 0 || FWithoutLogin; }

private:
    bool FWithoutLogin = false;
    bool FNobody = false;
};

// The role's name as the windows show it: "Operador", "Médico", "Administrador".
QString RoleName(TRole role);

// Refused because the session's role does not allow the command.
class EAccessDenied : public EPolycyteError {
public:
    EAccessDenied(TRight right, TRole role);
    TRight Right;
};

// Throws EAccessDenied unless the user may.
void RequireRight(const TSessionUser& user, TRight right);
