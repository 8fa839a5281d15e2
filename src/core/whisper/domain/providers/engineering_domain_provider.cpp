/*
 * Defines the engineering domain as data alone: a term list, an ordered correction table and a
 * DomainTable that ties them to the id "engineering". The provider hands that table to
 * BuiltInDomainProvider unchanged. Corrections map spoken spellings (letter by letter, or split
 * into syllables) to written forms. DomainCorrections::apply runs them in array order, on whole
 * words only and in any letter case. Trace "the auto cad file": the "cad" pair gives "the auto CAD
 * file", and the later "auto cad" pair, ignoring case, then gives "the AutoCAD file". Being
 * whole-word, "ohm" leaves "ohms" alone, and "watt" leaves "kilowatt" alone.
 */
#include "engineering_domain_provider.h"

namespace {

// Shown on the active domain's card.
// clang-format off
const char *const terms[] = {
    "torque", "stress", "strain", "load", "force", "pressure", "tensile", "compressive", "shear", "fatigue",
    "yield strength", "modulus of elasticity", "Poisson ratio", "hardness", "ductility", "gear", "bearing",
    "shaft", "coupling", "spring", "damper", "voltage", "current", "resistance", "impedance", "capacitance",
    "inductance", "power", "wattage", "amperage", "ohms", "capacitor", "inductor", "resistor", "transistor",
    "diode", "PCB", "printed circuit board", "schematic", "oscilloscope", "AC", "DC", "frequency", "hertz",
    "phase", "ground", "structural", "foundation", "beam", "column", "truss", "concrete", "reinforcement",
    "rebar", "aggregate", "cement", "load bearing", "deflection", "moment", "shear force", "CAD", "CAE",
    "CAM", "FEA", "finite element analysis", "CFD", "computational fluid dynamics", "simulation", "modeling",
    "SOLIDWORKS", "AutoCAD", "CATIA", "Fusion 360", "ANSYS", "thermodynamics", "heat transfer", "conduction",
    "convection", "radiation", "entropy", "enthalpy", "fluid dynamics", "viscosity", "Reynolds number",
    "laminar", "turbulent", "pressure drop", "ASTM", "IEEE", "ASME", "ISO", "ANSI", "SAE", "UL", "CE",
    "specification", "tolerance", "GD&T", "datum", "dimension", "prototype", "testing", "validation",
    "verification", "certification", "compliance", "calibration", "measurement", "accuracy", "precision",
    "Newton", "Pascal", "Joule", "Watt", "kilowatt", "megawatt", "PSI", "bar", "MPa", "GPa", "kilogram",
    "metric ton",
};
// clang-format on

// Heard form -> written form, applied in this order: later pairs see what
// earlier ones wrote.
const DomainTable::Correction corrections[] = {
    {"C A D", "CAD"},
    {"cad", "CAD"},
    {"C A E", "CAE"},
    {"C A M", "CAM"},
    {"F E A", "FEA"},
    {"finite element", "FEA"},
    {"C F D", "CFD"},
    {"solid works", "SOLIDWORKS"},
    {"auto cad", "AutoCAD"},
    {"cat ee uh", "CATIA"},
    {"an sis", "ANSYS"},
    {"fusion 360", "Fusion 360"},
    {"A S T M", "ASTM"},
    {"I triple E", "IEEE"},
    {"I E E E", "IEEE"},
    {"A S M E", "ASME"},
    {"I S O", "ISO"},
    {"A N S I", "ANSI"},
    {"S A E", "SAE"},
    {"U L", "UL"},
    {"C E", "CE"},
    {"G D and T", "GD&T"},
    {"G D T", "GD&T"},
    {"geometric dimensioning", "GD&T"},
    {"P C B", "PCB"},
    {"printed circuit board", "PCB"},
    {"A C", "AC"},
    {"D C", "DC"},
    {"hurts", "hertz"},
    {"ohm", "ohms"},
    {"kill oh watt", "kilowatt"},
    {"mega watt", "megawatt"},
    {"am perage", "amperage"},
    {"vol tage", "voltage"},
    {"cur rent", "current"},
    {"cap ass it or", "capacitor"},
    {"in duck tor", "inductor"},
    {"tran sister", "transistor"},
    {"die ode", "diode"},
    {"o silla scope", "oscilloscope"},
    {"tork", "torque"},
    {"ten sile", "tensile"},
    {"com press ive", "compressive"},
    {"sheer", "shear"},
    {"fuh teeg", "fatigue"},
    {"yield strength", "yield strength"},
    {"poy zons ratio", "Poisson ratio"},
    {"duk till itty", "ductility"},
    {"mod you lus", "modulus"},
    {"thermo dynamics", "thermodynamics"},
    {"con duck shun", "conduction"},
    {"con vex shun", "convection"},
    {"ray dee ay shun", "radiation"},
    {"en throw pee", "entropy"},
    {"en thal pee", "enthalpy"},
    {"viz cos itty", "viscosity"},
    {"reynolds number", "Reynolds number"},
    {"lam in ar", "laminar"},
    {"turb you lent", "turbulent"},
    {"new ton", "Newton"},
    {"pass cal", "Pascal"},
    {"jewel", "Joule"},
    {"watt", "Watt"},
    {"P S I", "PSI"},
    {"M P A", "MPa"},
    {"mega pascal", "MPa"},
    {"G P A", "GPa"},
    {"giga pascal", "GPa"},
    {"con crete", "concrete"},
    {"re bar", "rebar"},
    {"reinforcement", "reinforcement"},
    {"dee fleck shun", "deflection"},
    {"mo ment", "moment"},
    {"finite element analysis", "FEA"},
    {"computational fluid dynamics", "CFD"},
    {"heat transfer", "heat transfer"},
    {"fluid dynamics", "fluid dynamics"},
    {"pressure drop", "pressure drop"},
};

// Fields follow DomainTable's order: id, display name, description, icon (a Material symbol name),
// the tuned model id shown only as a badge, then the initial prompt. InitialPromptBuilder puts
// this prompt first, ahead of the dictionary and custom text, joins them with spaces and cuts the
// result at 800 UTF-16 units, so the length of this prompt shortens the room left for the user's
// text. The two arrays become spans here; commonTerms and commonCorrections read them in order.
// Pairs whose sides differ only in letter case, such as "reynolds number", just set the written
// case.
const DomainTable table{
    "engineering",
    "Engineering",
    "Mechanical, electrical, civil engineering, and technical terminology",
    "engineering",
    "base-engineering",
    "Technical engineering terminology discussion. Common terms: torque, stress, strain, load, "
    "force, pressure, CAD, CAE, FEA, finite element analysis, CFD, simulation, schematic, blueprint,"
    " drawing, specification, tolerance, voltage, current, resistance, capacitor, inductor, "
    "transistor, thermodynamics, heat transfer, fluid dynamics, hydraulics, structural, mechanical, "
    "electrical, civil, aerospace, ASTM, IEEE, ASME, ISO, ANSI, SAE, UL, CE, prototype, testing, "
    "validation, certification, compliance.",
    terms,
    corrections,
};

} // namespace

// The table has static storage in this file, and it must outlive the provider:
// BuiltInDomainProvider keeps only a reference to it. Every EngineeringDomainProvider instance
// therefore reads the same data.
EngineeringDomainProvider::EngineeringDomainProvider()
    : BuiltInDomainProvider(table)
{}
