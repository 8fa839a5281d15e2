/*
 * Defines the built-in "medical" domain as constant data passed to BuiltInDomainProvider, with no
 * logic of its own. A terms list feeds the domain's card, and an ordered correction list turns
 * heard forms into written ones. A DomainTable ties both to the domain's identifier, titles, icon
 * and descriptive text. Corrections run top to bottom and later pairs see earlier output. So a
 * pair whose heard form contains an earlier pair's heard form only ever sees the rewritten text.
 * Internal linkage through the anonymous namespace lets each provider file use the same names
 * terms, corrections and table.
 */
#include "medical_domain_provider.h"

namespace {

// Shown on the active domain's card.
// clang-format off
const char *const terms[] = {
    "diagnosis", "prognosis", "treatment", "therapy", "prescription", "patient", "symptoms", "chronic",
    "acute", "benign", "malignant", "etiology", "pathology", "contraindication", "adverse reaction",
    "hypertension", "hypotension", "diabetes", "Type 1", "Type 2", "cardiovascular", "respiratory",
    "gastrointestinal", "neurological", "oncology", "orthopedic", "dermatological", "psychiatric",
    "inflammatory", "autoimmune", "infectious", "degenerative", "MRI", "CT scan", "X-ray", "ultrasound",
    "mammogram", "PET scan", "ECG", "EKG", "EEG", "EMG", "endoscopy", "colonoscopy", "CBC", "BMP", "CMP",
    "lipid panel", "A1C", "HbA1c", "TSH", "T3", "T4", "creatinine", "BUN", "eGFR", "hemoglobin", "hematocrit",
    "platelets", "WBC", "RBC", "antibiotic", "antiviral", "antifungal", "analgesic", "anti-inflammatory",
    "NSAID", "corticosteroid", "immunosuppressant", "antihypertensive", "beta blocker", "ACE inhibitor",
    "statin", "anticoagulant", "antiplatelet", "insulin", "metformin", "surgery", "biopsy", "chemotherapy",
    "radiation therapy", "physical therapy", "occupational therapy", "dialysis", "transfusion", "transplant",
    "resection", "excision", "IV", "intravenous", "IM", "intramuscular", "subcutaneous", "oral", "topical",
    "sublingual", "transdermal", "inhaled", "HIPAA", "EMR", "EHR", "ICD-10", "CPT code",
    "prior authorization", "referral", "consultation", "follow-up", "discharge", "cardiac", "pulmonary",
    "hepatic", "renal", "cerebral", "thoracic", "abdominal", "pelvic", "cervical", "lumbar",
};
// clang-format on

// Heard form -> written form, applied in this order: later pairs see what
// earlier ones wrote.
const DomainTable::Correction corrections[] = {
    {"M R I", "MRI"},
    {"C T scan", "CT scan"},
    {"cat scan", "CT scan"},
    {"X ray", "X-ray"},
    {"E C G", "ECG"},
    {"E K G", "EKG"},
    {"E E G", "EEG"},
    {"pet scan", "PET scan"},
    {"C B C", "CBC"},
    {"B M P", "BMP"},
    {"C M P", "CMP"},
    {"A 1 C", "A1C"},
    {"hemoglobin A 1 C", "HbA1c"},
    {"T S H", "TSH"},
    {"B U N", "BUN"},
    {"E G F R", "eGFR"},
    {"W B C", "WBC"},
    {"R B C", "RBC"},
    {"N said", "NSAID"},
    {"N saids", "NSAIDs"},
    {"ace inhibitor", "ACE inhibitor"},
    {"A C E inhibitor", "ACE inhibitor"},
    {"I V", "IV"},
    {"I M", "IM"},
    {"sub Q", "subcutaneous"},
    {"sub queue", "subcutaneous"},
    {"hippa", "HIPAA"},
    {"hip A", "HIPAA"},
    {"E M R", "EMR"},
    {"E H R", "EHR"},
    {"I C D 10", "ICD-10"},
    {"I C D ten", "ICD-10"},
    {"C P T", "CPT"},
    {"type one", "Type 1"},
    {"type two", "Type 2"},
    {"type 1", "Type 1"},
    {"type 2", "Type 2"},
    {"G I", "GI"},
    {"gastro intestinal", "gastrointestinal"},
    {"cardio vascular", "cardiovascular"},
    {"neuro logical", "neurological"},
    {"intra venous", "intravenous"},
    {"intra muscular", "intramuscular"},
    {"sub cutaneous", "subcutaneous"},
    {"sub lingual", "sublingual"},
    {"trans dermal", "transdermal"},
    {"high per tension", "hypertension"},
    {"high po tension", "hypotension"},
    {"die a bee tees", "diabetes"},
    {"die uh gnosis", "diagnosis"},
    {"prog gnosis", "prognosis"},
    {"bee nine", "benign"},
    {"muh lig nant", "malignant"},
    {"key mo", "chemo"},
    {"key mo therapy", "chemotherapy"},
};

// The fields in order are an identifier, a display title, a one-line summary, an icon name, a
// further key, a sentence of common terms, then the two arrays. The sentence is maintained by hand
// next to the terms array: "medication" appears only in the sentence. Among the corrections,
// letter-by-letter abbreviations become solid ("C B C" to "CBC"). Sound-alike spellings map to the
// clinical word ("cat scan" to "CT scan", "hippa" and "hip A" both to "HIPAA"). Split words are
// rejoined ("intra venous" to "intravenous").
const DomainTable table{
    "medical",
    "Medical / Healthcare",
    "Clinical terminology, diagnoses, medications, and procedures",
    "local_hospital",
    "base-medical",
    "Medical and healthcare terminology discussion. Common terms: diagnosis, prognosis, treatment, "
    "prescription, medication, patient, symptoms, chronic, acute, benign, malignant, hypertension, "
    "diabetes, cardiovascular, respiratory, gastrointestinal, MRI, CT scan, X-ray, ultrasound, ECG, "
    "EKG, EEG, antibiotic, analgesic, anti-inflammatory, immunosuppressant, surgery, biopsy, "
    "chemotherapy, radiation therapy, physical therapy, IV, intramuscular, subcutaneous, oral, "
    "topical, CBC, BMP, lipid panel, A1C, TSH, creatinine, HIPAA, EMR, EHR, ICD-10, CPT code.",
    terms,
    corrections,
};

} // namespace

// Every instance wraps the same file-level table. Nothing is configured per object.
MedicalDomainProvider::MedicalDomainProvider()
    : BuiltInDomainProvider(table)
{}
