/*
 * Defines the legal domain as data alone: the terms shown on its card, an ordered table of
 * misheard forms, and a DomainTable with id "legal", icon "gavel" and model badge "base-legal",
 * handed whole to BuiltInDomainProvider. The corrections cover Latin phrases heard by sound ("pro
 * say" to "pro se"), split compounds ("trade mark"), spelled-out letters ("L L C") and short forms
 * ("depo", "prenup"). Because matching is whole-word, "cert" changes a lone "cert" but not
 * "certificate", and "depo" leaves "deposit" alone.
 */
#include "legal_domain_provider.h"

namespace {

// Shown on the active domain's card.
// clang-format off
const char *const terms[] = {
    "plaintiff", "defendant", "appellant", "appellee", "petitioner", "respondent", "claimant", "complainant",
    "witness", "expert witness", "litigation", "trial", "hearing", "arraignment", "sentencing", "verdict",
    "judgment", "ruling", "appeal", "certiorari", "deposition", "discovery", "interrogatories", "subpoena",
    "testimony", "cross-examination", "direct examination", "redirect", "motion", "motion to dismiss",
    "summary judgment", "injunction", "restraining order", "TRO", "preliminary injunction", "stay",
    "continuance", "default judgment", "stipulation", "affidavit", "brief", "memorandum", "complaint",
    "answer", "counterclaim", "contract", "agreement", "deed", "will", "trust", "power of attorney",
    "prenuptial agreement", "settlement agreement", "habeas corpus", "certiorari", "amicus curiae",
    "pro bono", "pro se", "de facto", "de jure", "prima facie", "res judicata", "stare decisis", "in camera",
    "ex parte", "mens rea", "actus reus", "tort", "negligence", "breach of contract", "fiduciary duty",
    "due diligence", "liability", "damages", "punitive damages", "compensatory damages",
    "statute of limitations", "jurisdiction", "venue", "standing", "cause of action", "burden of proof",
    "intellectual property", "IP", "patent", "trademark", "copyright", "trade secret", "merger",
    "acquisition", "M&A", "incorporation", "LLC", "partnership", "corporation", "bylaws", "shareholder",
    "retainer", "billable hours", "contingency fee", "hourly rate", "flat fee", "legal fees", "court costs",
    "disbursements", "felony", "misdemeanor", "indictment", "arraignment", "bail", "plea bargain",
    "probation", "parole", "restitution",
};
// clang-format on

// Heard form -> written form, applied in this order: later pairs see what
// earlier ones wrote.
const DomainTable::Correction corrections[] = {
    {"plane tiff", "plaintiff"},
    {"defend ant", "defendant"},
    {"app uh lant", "appellant"},
    {"app uh lee", "appellee"},
    {"hay bee us corpus", "habeas corpus"},
    {"habeas corpus", "habeas corpus"},
    {"sir sure airy", "certiorari"},
    {"cert", "certiorari"},
    {"amicus cure ee eye", "amicus curiae"},
    {"amicus", "amicus curiae"},
    {"pro bow no", "pro bono"},
    {"pro say", "pro se"},
    {"day facto", "de facto"},
    {"day jury", "de jure"},
    {"pre ma fay she", "prima facie"},
    {"res jude eh cotta", "res judicata"},
    {"star a duh size us", "stare decisis"},
    {"in camera", "in camera"},
    {"ex par tay", "ex parte"},
    {"mens ray uh", "mens rea"},
    {"act us ray us", "actus reus"},
    {"sub pea na", "subpoena"},
    {"sub pee na", "subpoena"},
    {"depo", "deposition"},
    {"dep oh zition", "deposition"},
    {"affa david", "affidavit"},
    {"in junction", "injunction"},
    {"T R O", "TRO"},
    {"fid you sherry", "fiduciary"},
    {"due dilly gents", "due diligence"},
    {"lye ability", "liability"},
    {"statue of limitations", "statute of limitations"},
    {"jure is diction", "jurisdiction"},
    {"stand ing", "standing"},
    {"I P", "IP"},
    {"intellectual property", "intellectual property"},
    {"trade mark", "trademark"},
    {"copy right", "copyright"},
    {"M and A", "M&A"},
    {"merger and acquisition", "M&A"},
    {"L L C", "LLC"},
    {"limited liability company", "LLC"},
    {"by laws", "bylaws"},
    {"share holder", "shareholder"},
    {"billy bull hours", "billable hours"},
    {"con tin gency", "contingency"},
    {"dis burse ments", "disbursements"},
    {"fell on ee", "felony"},
    {"mis de meaner", "misdemeanor"},
    {"in dite ment", "indictment"},
    {"a rain ment", "arraignment"},
    {"pro bay shun", "probation"},
    {"puh roll", "parole"},
    {"rest it oo shun", "restitution"},
    {"breach of contract", "breach of contract"},
    {"summary judgment", "summary judgment"},
    {"motion to dismiss", "motion to dismiss"},
    {"power of attorney", "power of attorney"},
    {"prenup", "prenuptial agreement"},
    {"pre nup", "prenuptial agreement"},
};

// Matching ignores letter case, so "Plane Tiff" at the start of a sentence also becomes the
// lowercase "plaintiff"; the written form goes in exactly as listed. Some words have two pairs,
// such as "sub pea na" and "sub pee na", to catch different hearings of the same word. This prompt
// opens every legal-domain recogniser prompt. Dictionary and custom text follow it, and the whole
// is cut at 800 UTF-16 units, so the custom text is the first to lose its end.
const DomainTable table{
    "legal",
    "Legal",
    "Legal terminology, case law, contracts, and court proceedings",
    "gavel",
    "base-legal",
    "Legal terminology and court proceedings discussion. Common terms: plaintiff, defendant, "
    "litigation, settlement, verdict, appellant, appellee, habeas corpus, certiorari, subpoena, "
    "deposition, tort, negligence, breach of contract, fiduciary duty, due diligence, jurisdiction, "
    "venue, statute of limitations, discovery, motion, injunction, restraining order, affidavit, "
    "testimony, cross-examination, pro bono, retainer, billable hours, contingency fee, intellectual"
    " property, patent, trademark, copyright, trade secret, merger, acquisition, incorporation, LLC,"
    " partnership.",
    terms,
    corrections,
};

} // namespace

// The file's table has static storage, so it outlives every provider, which keeps only a reference
// to it. Each LegalDomainProvider therefore reads the same data.
LegalDomainProvider::LegalDomainProvider()
    : BuiltInDomainProvider(table)
{}
