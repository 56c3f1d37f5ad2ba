/*
 * Keeps one constant table of the commands and finds a row two ways: by position from a Command
 * value, or by searching the names. Other code reads the row for the options a command takes and
 * the program that answers it. The rows last the whole run, so a pointer or reference to one stays
 * good.
 */
#include "call.h"

// Rows stand in the enum's order, as command_row indexes by it: Command::exported is 8, so it must
// be the ninth row. A program is "" and not null, since judge_call reads its first character.
const Command_row commands[command_count] = {
    {Command::fill, "fill", on_fill, "", "The fill of the tank at a stick length", ""},
    {Command::table, "table", on_table, "", "Calibration table: by percentage (default), by stick length or by volume", ""},
    {Command::describe, "describe", on_describe, "", "The tank file (TOML) of the tank the arguments describe", ""},
    {Command::compare, "compare", on_compare, "CHART", "A maker's chart (csv: stick,volume) against the tank", ""},
    {Command::delivery, "delivery", on_delivery, "", "A delivery: what the dips before and after it give, against its ticket", ""},
    {Command::ledger, "ledger", on_ledger, "LEDGER", "The daily reconciliation of a ledger (csv: date,stick,delivered,sold)", ""},
    {Command::leak, "leak", on_leak, "LEDGER", "The leak rate a ledger's days show, and the verdict", ""},
    {Command::fit, "fit", on_fit, "LEDGER", "The tank's tilt, stick zero and size fitted to a ledger's meters", ""},
    {Command::exported, "export", on_export, "", "The tank's curve as a sensor's points: esphome or victron", ""},
    {Command::presets, "presets", on_presets, "", "The common tanks known by name (--preset), with their sources", ""},
    {Command::record, "record", on_record, "LEDGER",
     "A month's record for an inspector (PDF): reconciliation, leak test, water, ullage, lines to sign", ""},
    {Command::watch, "watch", 0, "", "The sensor bridge: level sensors on an MQTT broker to Home Assistant",
     "dipstick-bridge"},
    {Command::history, "history", 0, "", "What the sensor bridge stored of a tank",
     "dipstick-bridge"},
};

const Command_row &command_row(Command c)
{
    return commands[static_cast<int>(c)];
}

// Matches the whole name, case included: "export" finds a row, "exported" gives null.
const Command_row *command_named(const std::string &name)
{
    for (const Command_row &c : commands)
        if (name == c.name)
            return &c;
    return nullptr;
}
