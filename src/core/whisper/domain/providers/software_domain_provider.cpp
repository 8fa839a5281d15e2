/*
 * Defines the built-in "software" domain as constant data given to BuiltInDomainProvider, with no
 * behaviour beyond that. A card terms list, an ordered heard-to-written correction list and a
 * DomainTable carry the domain's identifier, titles, icon and descriptive sentence. Corrections
 * are applied top to bottom and each sees the text earlier pairs produced. Where to insert a new
 * pair therefore matters whenever its heard form overlaps an earlier one. Several pairs restore
 * product capitalisation ("docker" to "Docker", "veet" to "Vite"). Others rejoin split names ("git
 * hub" to "GitHub"). The anonymous namespace keeps these names private to this file.
 */
#include "software_domain_provider.h"

namespace {

// Shown on the active domain's card.
// clang-format off
const char *const terms[] = {
    "TypeScript", "JavaScript", "Python", "Rust", "Go", "Swift", "Kotlin", "React", "Vue", "Angular",
    "Flutter", "SwiftUI", "Jetpack Compose", "Node.js", "Django", "FastAPI", "Express", "NestJS", "API",
    "REST", "GraphQL", "gRPC", "WebSocket", "HTTP", "HTTPS", "JSON", "XML", "YAML", "Protocol Buffers",
    "protobuf", "async", "await", "Promise", "Future", "callback", "Observable", "RxJS", "Combine",
    "coroutine", "goroutine", "Git", "GitHub", "GitLab", "Bitbucket", "commit", "push", "pull", "fetch",
    "clone", "checkout", "branch", "merge", "rebase", "cherry-pick", "stash", "tag", "pull request", "PR",
    "diff", "log", "status", "add", "reset", "Docker", "Kubernetes", "K8s", "Helm", "Terraform", "AWS",
    "Azure", "GCP", "Lambda", "EC2", "S3", "CI/CD", "Jenkins", "GitHub Actions", "CircleCI", "SQL",
    "PostgreSQL", "MySQL", "MongoDB", "Redis", "Elasticsearch", "DynamoDB", "Cassandra", "query", "index",
    "schema", "migration", "OAuth", "JWT", "token", "authentication", "authorization", "SSO", "SAML",
    "OpenID Connect", "OIDC", "unit test", "integration test", "e2e test", "mock", "stub", "Jest", "pytest",
    "JUnit", "TDD", "BDD", "npm", "yarn", "pnpm", "pip", "poetry", "cargo", "CocoaPods", "webpack", "vite",
    "rollup", "esbuild", "gradle", "maven",
};
// clang-format on

// Heard form -> written form, applied in this order: later pairs see what
// earlier ones wrote.
const DomainTable::Correction corrections[] = {
    {"jay son", "JSON"},
    {"jason", "JSON"},
    {"j son", "JSON"},
    {"S Q L", "SQL"},
    {"sequel", "SQL"},
    {"my sequel", "MySQL"},
    {"postgres", "PostgreSQL"},
    {"post gres", "PostgreSQL"},
    {"pie thon", "Python"},
    {"pie torch", "PyTorch"},
    {"type script", "TypeScript"},
    {"java script", "JavaScript"},
    {"kotlin", "Kotlin"},
    {"react", "React"},
    {"flatter", "Flutter"},
    {"view", "Vue"},
    {"angular", "Angular"},
    {"express", "Express"},
    {"git", "Git"},
    {"get hub", "GitHub"},
    {"git hub", "GitHub"},
    {"git lab", "GitLab"},
    {"bit bucket", "Bitbucket"},
    {"come it", "commit"},
    {"commit", "commit"},
    {"Camille", "commit"},
    {"can mid", "commit"},
    {"push", "push"},
    {"pull", "pull"},
    {"fetch", "fetch"},
    {"clone", "clone"},
    {"check out", "checkout"},
    {"A W S", "AWS"},
    {"amazon web services", "AWS"},
    {"G C P", "GCP"},
    {"google cloud", "GCP"},
    {"azure", "Azure"},
    {"docker", "Docker"},
    {"kubernetes", "Kubernetes"},
    {"K 8 S", "K8s"},
    {"terra form", "Terraform"},
    {"A P I", "API"},
    {"rest", "REST"},
    {"graph Q L", "GraphQL"},
    {"G R P C", "gRPC"},
    {"O auth", "OAuth"},
    {"O off", "OAuth"},
    {"J W T", "JWT"},
    {"jason web token", "JWT"},
    {"no S Q L", "NoSQL"},
    {"redis", "Redis"},
    {"read us", "Redis"},
    {"mongo D B", "MongoDB"},
    {"dynamo D B", "DynamoDB"},
    {"T D D", "TDD"},
    {"B D D", "BDD"},
    {"jest", "Jest"},
    {"pie test", "pytest"},
    {"N P M", "npm"},
    {"pip", "pip"},
    {"cargo", "Cargo"},
    {"web pack", "webpack"},
    {"veet", "Vite"},
    {"roll up", "Rollup"},
    {"async", "async"},
    {"a sink", "async"},
    {"a wait", "await"},
    {"call back", "callback"},
    {"end point", "endpoint"},
    {"micro services", "microservices"},
    {"server less", "serverless"},
    {"C I C D", "CI/CD"},
    {"C I / C D", "CI/CD"},
    {"dev ops", "DevOps"},
};

// The fields in order are an identifier, a display title, a one-line summary, an icon name, a
// further key, a sentence of common terms, then the two arrays. The sentence is kept by hand
// beside the terms array. "repository", "endpoint", "database", "cache", "NoSQL", "microservices"
// and "serverless" appear only in the sentence, and changing either list leaves the other as it
// was. Some written forms in the corrections, such as "DevOps" and "PyTorch", appear in neither
// the terms array nor the sentence.
const DomainTable table{
    "software",
    "Software Engineering",
    "Programming, APIs, frameworks, and developer terminology",
    "code",
    "base-software",
    "Technical software engineering discussion. Common terms: API, REST, GraphQL, HTTP, HTTPS, JSON,"
    " XML, SQL, NoSQL, React, Flutter, Swift, Kotlin, Python, TypeScript, JavaScript, Rust, Go, "
    "async, await, Promise, callback, repository, commit, push, pull, fetch, checkout, clone, merge,"
    " branch, rebase, stash, tag, pull request, CI/CD, Docker, Kubernetes, AWS, Azure, GCP, "
    "authentication, authorization, OAuth, JWT, token, endpoint, database, schema, query, index, "
    "cache, Redis, PostgreSQL, MongoDB, microservices, serverless, Lambda, function, class, "
    "interface, npm, pip, cargo, gradle, maven, webpack, vite, unit test, integration test, mock, "
    "stub, TDD, BDD.",
    terms,
    corrections,
};

} // namespace

// All instances share this one file-level table.
SoftwareDomainProvider::SoftwareDomainProvider()
    : BuiltInDomainProvider(table)
{}
