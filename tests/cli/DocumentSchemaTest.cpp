// The schema of the JSON documents, as docs/report.md documents it, and the checker the tests
// hold the program's documents to: it finds what it must, and a document that breaks a rule is
// refused with the rule.
#include "JsonSchema.h"

#include "DeviceListing.h"
#include "FleetReport.h"
#include "RunReport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Fetches the schema through DocumentSchema, which reports failure only through its out-parameter.
// An error there fails the current test, but the object is still returned, so the caller goes on
// checking against whatever came back.
QJsonObject Schema() {
    QString error;
    QJsonObject schema = DocumentSchema(error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return schema;
}

QJsonObject Version(const char *text, QJsonValue numbers) {
    return {{"text", text}, {"numbers", numbers}};
}

// A device list that passes the schema. Each broken case starts from a fresh copy of it and
// changes exactly one thing, so any error can be laid to that one change.
QJsonObject GoodList() {
    const QJsonObject device{{"name", "Velmora Orbel USB HS"},
                             {"serial", "10231"},
                             {"card", 0},
                             {"channel", 0},
                             {"driver", "qcany"},
                             {"firmware", Version("3.4.12", QJsonArray{3, 4, 12})},
                             {"offered", Version("3.5.1F", QJsonArray{3, 5, 31})},
                             {"set_folder", "currentdir"}};
    return {{"format", QJsonObject{{"name", "velmora-device-list"}, {"version", 1}}},
            {"package", "/srv/fw"},
            {"devices", QJsonArray{device}}};
}

// Reads the first entry of the devices array, which every document built here has.
QJsonObject Device(const QJsonObject &document) {
    return document["devices"].toArray()[0].toObject();
}

// Replaces the whole devices array with the one device given. The document is taken by value, so
// the caller's copy is left as it was.
QJsonObject WithDevice(QJsonObject document, const QJsonObject &device) {
    document["devices"] = QJsonArray{device};
    return document;
}

// Break takes a good document by value and returns a broken copy. Error is only a fragment, looked
// for anywhere in the joined messages, not a whole message.
struct TBroken {
    const char *Name;
    std::function<QJsonObject(QJsonObject)> Break;
    // A part of the error.
    const char *Error;
};

// Besides the full document, a device with a null offer and set_folder "unknown" must also pass,
// so a device with nothing offered stays a valid entry.
TEST(DocumentSchema, IsOnThePageAndTakesAGoodDocument) {
    const TJsonSchema schema(Schema());
    EXPECT_EQ(schema.Errors(GoodList()), QStringList());
    QJsonObject noOffer = Device(GoodList());
    noOffer["offered"] = QJsonValue::Null;
    noOffer["set_folder"] = "unknown";
    EXPECT_EQ(schema.Errors(WithDevice(GoodList(), noOffer)), QStringList());
}

TEST(DocumentSchema, RefusesEachBrokenRuleWithTheRule) {
    const TJsonSchema schema(Schema());
    // Turns an edit of one device into a whole-document Break: it copies the first device, applies
    // the change, and puts the device back as the only entry.
    const auto device = [](std::function<void(QJsonObject &)> change) {
        return [change](QJsonObject document) {
            QJsonObject d = Device(document);
            change(d);
            return WithDevice(document, d);
        };
    };
    const std::vector<TBroken> cases = {
        {"a field missing",
         [](QJsonObject d) {
             d.remove("package");
             return d;
         },
         "the field package is missing"},
        {"a field too many",
         [](QJsonObject d) {
             d["extra"] = 1;
             return d;
         },
         "extra"},
        {"another format version",
         [](QJsonObject d) {
             // The right format name with version 2 still fails. The expected text shows the
             // format is checked against a list of oneOf alternatives, none of which takes version
             // 2.
             d["format"] = QJsonObject{{"name", "velmora-device-list"}, {"version", 2}};
             return d;
         },
         "matches none of oneOf"},
        {"format 1 of the old report",
         [](QJsonObject d) {
             // A bare number in place of the format object must match no alternative either.
             d["format"] = 1;
             return d;
         },
         "matches none of oneOf"},
        {"a device field of the old names",
         device([](QJsonObject &d) { d["new_firmware"] = "3.5.1F"; }),
         "the field new_firmware is not in the schema"},
        {"a version as bare text", device([](QJsonObject &d) { d["firmware"] = "3.4.12"; }),
         "firmware"},
        {"two numbers", device([](QJsonObject &d) {
             // Two numbers for a three-part version.
             d["firmware"] = Version("3.4", QJsonArray{3, 4});
         }),
         "too few items"},
        {"a number that is not whole", device([](QJsonObject &d) {
             d["firmware"] = Version("3.4.12", QJsonArray{3, 4, 12.5});
         }),
         "is not of type integer"},
        {"a serial as a number", device([](QJsonObject &d) { d["serial"] = 10231; }),
         "is not of type string"},
        {"a serial that is no number", device([](QJsonObject &d) { d["serial"] = "12ab"; }),
         "does not match"},
        {"an unknown driver", device([](QJsonObject &d) { d["driver"] = "qcanx"; }),
         "is not one of"},
    };
    // SCOPED_TRACE puts the case name on any failure. Because ASSERT_FALSE returns from the whole
    // test function, a case that yields no errors also leaves the cases after it unchecked.
    for (const TBroken &c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList errors = schema.Errors(c.Break(GoodList()));
        ASSERT_FALSE(errors.isEmpty());
        // The messages are joined with line feeds, so the expected fragment may appear in any one
        // of them.
        EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.Error)))
            << errors.join('\n').toStdString();
    }
}

// A keyword the checker does not know is an error, never a rule silently not checked.
TEST(DocumentSchema, AKeywordTheCheckerDoesNotKnowIsAnError) {
    // "ab" would satisfy maxLength 3, yet the checker does not know that keyword. The test expects
    // exactly one error, and it must name the keyword.
    const TJsonSchema schema(QJsonObject{{"type", "string"}, {"maxLength", 3}});
    const QStringList errors = schema.Errors(QJsonValue(QStringLiteral("ab")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("maxLength"))) << errors[0].toStdString();
    // A $ref to a definition that does not exist must give an error too, not a pass.
    const TJsonSchema dangling(QJsonObject{{"$ref", "#/$defs/gone"}});
    EXPECT_FALSE(dangling.Errors(QJsonValue(1)).isEmpty());
}

// A json block without a $schema key is not taken: the result is empty and an error is set.
TEST(DocumentSchema, IsTheJsonBlockThatHasASchemaKey) {
    QString error;
    EXPECT_TRUE(
        SchemaInMarkdown(QStringLiteral("# x\n```json\n{\"a\": 1}\n```\n"), error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // A block that has $schema but fails to parse (the trailing comma) is reported as "no JSON".
    EXPECT_TRUE(
        SchemaInMarkdown(QStringLiteral("```json\n{\"$schema\": \"x\",}\n```\n"), error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("no JSON"))) << error.toStdString();
    error.clear();
    // With two json blocks, the one holding $schema is chosen, even though a plain block comes
    // before it.
    const QJsonObject found = SchemaInMarkdown(
        QStringLiteral("```json\n{\"a\": 1}\n```\ntext\n```json\n{\"$schema\": \"x\"}\n```\n"),
        error);
    EXPECT_EQ(found[QStringLiteral("$schema")].toString(), QStringLiteral("x"));
}

// The saved report of a run with every kind of device.
TEST(DocumentSchema, TakesTheRunReport) {
    // One device per result kind, built by reusing one record and pushing a copy each turn. Found
    // is false only for NotFound, Programmed is false only for Skipped (which then has no set
    // folder), and only Skipped carries a skip reason.
    TRunRecord record;
    record.Package = QStringLiteral("/srv/fw");
    record.OutcomeShown = true;
    TDeviceRecord device;
    device.Name = QStringLiteral("Velmora Orbel USB HS");
    device.Serial = QStringLiteral("-5");
    device.Driver = QStringLiteral("qcany");
    device.Before = QStringLiteral("3.4.12");
    for (const TDeviceResult result : {TDeviceResult::Updated, TDeviceResult::Failed,
                                       TDeviceResult::NotFound, TDeviceResult::Skipped}) {
        device.Result = result;
        device.Found = result != TDeviceResult::NotFound;
        device.After = QStringLiteral("3.5.31");
        device.Programmed = result != TDeviceResult::Skipped;
        device.SetFolder = device.Programmed ? QStringLiteral("morbel") : QString();
        device.Offered = {"3.5.1F", TVersionNumber{3, 5, 31}};
        device.Skip =
            result == TDeviceResult::Skipped ? std::optional(TSkipReason::Excluded) : std::nullopt;
        record.Devices.push_back(device);
    }
    // The report is written by ReportJson, parsed back, and then held to the schema.
    const QJsonObject report = QJsonDocument::fromJson(ReportJson(record)).object();
    EXPECT_EQ(TJsonSchema(Schema()).Errors(report), QStringList());
}

// The fleet table of every kind of row: a device, a plan, an error, a file that cannot be read.
TEST(DocumentSchema, TakesTheFleetReport) {
    // Started is set so the device's Started and Ended, 900 ms later, can be derived from it.
    TRunRecord record;
    record.Started = QDateTime::currentDateTime();
    record.Package = QStringLiteral("/srv/fw");
    TDeviceRecord device;
    device.Name = QStringLiteral("Velmora Orbel USB HS");
    device.Serial = QStringLiteral("-5");
    device.Driver = QStringLiteral("qcany");
    device.Before = QStringLiteral("3.4.12");
    device.Started = record.Started;
    device.Ended = record.Started.addMSecs(900);
    record.Devices = {device};
    std::vector<TFleetRow> rows = FleetRowsOfDocument(QStringLiteral("a.json"), ReportJson(record));
    rows.push_back(UnreadableRow(QStringLiteral("b.json"), QStringLiteral("it is a FIFO")));
    rows.push_back(FleetRowsOfDocument(
        QStringLiteral("c.json"),
        R"({"format": {"name": "velmora-error", "version": 1}, "code": "no_device",
            "message": "no device is attached"})")[0]);
    // Three rows in all, so a.json must give exactly one row and the error document must give at
    // least one.
    ASSERT_EQ(rows.size(), 3u);
    const QJsonObject fleet = QJsonDocument::fromJson(FleetJson(rows)).object();
    EXPECT_EQ(TJsonSchema(Schema()).Errors(fleet), QStringList());
    EXPECT_EQ(fleet["rows"].toArray().size(), 3);
}

} // namespace
