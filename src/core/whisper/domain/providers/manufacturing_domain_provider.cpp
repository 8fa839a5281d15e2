/*
 * Defines the built-in "manufacturing" domain entirely as constant data and hands it to
 * BuiltInDomainProvider, adding no behaviour of its own. Three pieces make up the domain: a list
 * of terms shown on the domain's card, an ordered list of heard-to-written corrections, and a
 * DomainTable that bundles both with the domain's names and descriptive text. The pairs are
 * applied in order and each sees what earlier pairs wrote. So a new pair whose heard form contains
 * an earlier pair's heard form meets text that pair has already rewritten. The anonymous namespace
 * gives terms, corrections and table internal linkage, so every provider file can reuse those
 * names.
 */
#include "manufacturing_domain_provider.h"

namespace {

// Shown on the active domain's card.
// clang-format off
const char *const terms[] = {
    "CNC", "lathe", "milling machine", "drill press", "grinder", "press brake", "laser cutter",
    "plasma cutter", "EDM", "waterjet", "conveyor", "robot", "PLC", "HMI", "servo motor", "actuator",
    "machining", "milling", "drilling", "turning", "grinding", "welding", "casting", "forging", "stamping",
    "injection molding", "extrusion", "assembly", "fabrication", "finishing", "plating", "anodizing",
    "quality control", "QC", "quality assurance", "QA", "inspection", "ISO 9001", "ISO 14001", "Six Sigma",
    "lean manufacturing", "tolerance", "specification", "calibration", "gauge", "CMM",
    "first article inspection", "FAI", "statistical process control", "SPC", "just-in-time", "JIT", "kanban",
    "kaizen", "5S", "PDCA", "value stream mapping", "VSM", "takt time", "cycle time", "throughput", "yield",
    "scrap rate", "OEE", "downtime", "production schedule", "work order", "bill of materials", "BOM", "MRP",
    "ERP", "capacity planning", "lead time", "batch size", "raw material", "sheet metal", "aluminum", "steel",
    "stainless steel", "titanium", "plastic", "composite", "alloy", "hardness", "OSHA", "PPE",
    "safety glasses", "hard hat", "steel toe", "lockout tagout", "LOTO", "safety data sheet", "SDS", "MSDS",
    "incident report", "near miss", "hazard", "guarding", "inventory", "warehouse", "logistics",
    "supply chain", "vendor", "procurement", "receiving", "shipping", "FIFO", "LIFO",
};
// clang-format on

// Heard form -> written form, applied in this order: later pairs see what
// earlier ones wrote.
const DomainTable::Correction corrections[] = {
    {"C N C", "CNC"},
    {"see and see", "CNC"},
    {"late", "lathe"},
    {"E D M", "EDM"},
    {"P L C", "PLC"},
    {"H M I", "HMI"},
    {"serve oh", "servo"},
    {"Q C", "QC"},
    {"Q A", "QA"},
    {"I S O", "ISO"},
    {"I S O 9001", "ISO 9001"},
    {"I S O 9 thousand 1", "ISO 9001"},
    {"six sigma", "Six Sigma"},
    {"C M M", "CMM"},
    {"F A I", "FAI"},
    {"S P C", "SPC"},
    {"J I T", "JIT"},
    {"con bon", "kanban"},
    {"ky zen", "kaizen"},
    {"five S", "5S"},
    {"5 S", "5S"},
    {"P D C A", "PDCA"},
    {"V S M", "VSM"},
    {"tact time", "takt time"},
    {"tocked time", "takt time"},
    {"O E E", "OEE"},
    {"B O M", "BOM"},
    {"bill of materials", "BOM"},
    {"M R P", "MRP"},
    {"E R P", "ERP"},
    {"O S H A", "OSHA"},
    {"osha", "OSHA"},
    {"P P E", "PPE"},
    {"personal protective equipment", "PPE"},
    {"L O T O", "LOTO"},
    {"lock out tag out", "LOTO"},
    {"S D S", "SDS"},
    {"M S D S", "MSDS"},
    {"safety data sheet", "SDS"},
    {"F I F O", "FIFO"},
    {"first in first out", "FIFO"},
    {"L I F O", "LIFO"},
    {"last in first out", "LIFO"},
    {"steal", "steel"},
    {"stain less steel", "stainless steel"},
    {"a loom in um", "aluminum"},
    {"tie tain ee um", "titanium"},
    {"mach ining", "machining"},
    {"weld ing", "welding"},
    {"an oh dizing", "anodizing"},
    {"in jection mold ing", "injection molding"},
    {"ex true zhun", "extrusion"},
    {"work order", "work order"},
    {"production schedule", "production schedule"},
    {"quality control", "quality control"},
    {"assembly line", "assembly line"},
    {"machine shop", "machine shop"},
    {"scrap rate", "scrap rate"},
    {"down time", "downtime"},
};

// The fields, in declaration order, are an identifier, a display title, a one-line summary, an
// icon name, a further key, a sentence of common terms, and then the two arrays. The sentence
// overlaps the terms array but is written separately. "tooling", "machine shop" and "preventive
// maintenance" appear only in the sentence, so editing one list leaves the other as it is. The
// corrections map spelled-out letters to solid acronyms ("O E E" to "OEE"). They also give several
// heard forms one written form ("five S" and "5 S" both to "5S").
const DomainTable table{
    "manufacturing",
    "Manufacturing",
    "Production, quality control, equipment, and industrial terminology",
    "precision_manufacturing",
    "base-manufacturing",
    "Manufacturing and industrial terminology discussion. Common terms: CNC, tooling, assembly line,"
    " production schedule, quality control, QC, QA, ISO 9001, Six Sigma, lean manufacturing, just-"
    "in-time, JIT, kanban, work order, bill of materials, BOM, machine shop, lathe, milling, "
    "drilling, grinding, welding, tolerance, specification, gauge, calibration, inspection, "
    "preventive maintenance, downtime, throughput, yield, scrap rate, OSHA, PPE, lockout tagout, "
    "LOTO, safety data sheet, SDS, inventory, warehouse, logistics, supply chain, vendor.",
    terms,
    corrections,
};

} // namespace

// Every instance is built from the same file-level table. Nothing here varies per object.
ManufacturingDomainProvider::ManufacturingDomainProvider()
    : BuiltInDomainProvider(table)
{}
