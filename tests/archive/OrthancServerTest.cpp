#include "OrthancServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// The archive the other tests send to starts empty on ports of its own and answers its REST interface.
TEST(ArchiveOrthancFixture, ArchiveStartsEmptyAndAnswers)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/system")).object().value(QStringLiteral("DicomAet")).toString(),
              QStringLiteral("ORTHANC"));
    EXPECT_TRUE(orthanc.GetJson(QStringLiteral("/studies")).array().isEmpty());
}
