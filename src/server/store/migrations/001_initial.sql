-- Players, tournaments, matches, verification jobs, the ledger and the audit log.

CREATE TABLE players (
    id            bigserial PRIMARY KEY,
    name          text NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT now(),
    password_hash text,
    rating        double precision NOT NULL DEFAULT 1500,
    rated_matches integer NOT NULL DEFAULT 0
);
-- Names sign players in, so two may not differ by case only.
CREATE UNIQUE INDEX players_name ON players (lower(name));

-- Session tokens are kept as their hash only: a copy of this table signs nobody in.
CREATE TABLE sessions (
    token_hash bytea PRIMARY KEY,
    player_id  bigint NOT NULL REFERENCES players,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX sessions_player ON sessions (player_id);

CREATE TABLE tournaments (
    id              bigserial PRIMARY KEY,
    name            text NOT NULL,
    format          text NOT NULL CHECK (format IN ('head_to_head', 'leaderboard', 'practice')),
    entry_fee       bigint NOT NULL CHECK (entry_fee >= 0),
    -- Leaderboard prizes: basis points of the pool after the house share, by rank.
    prize_table     jsonb NOT NULL DEFAULT '[]',
    house_share_bp  integer NOT NULL DEFAULT 0 CHECK (house_share_bp BETWEEN 0 AND 10000),
    rules           jsonb NOT NULL DEFAULT '{}',
    seed_policy     text NOT NULL DEFAULT 'per_attempt' CHECK (seed_policy IN ('shared', 'per_attempt')),
    shared_seed     bigint,
    opens_at        timestamptz NOT NULL DEFAULT now(),
    closes_at       timestamptz,
    pairing_window  interval NOT NULL DEFAULT interval '24 hours',
    start_within    interval NOT NULL DEFAULT interval '10 minutes',
    match_deadline  interval NOT NULL DEFAULT interval '20 minutes',
    max_attempts    integer NOT NULL DEFAULT 1 CHECK (max_attempts >= 1),
    state           text NOT NULL DEFAULT 'open' CHECK (state IN ('open', 'closed', 'settled')),
    created_at      timestamptz NOT NULL DEFAULT now(),
    created_by      text NOT NULL,
    settled_at      timestamptz
);

-- A head-to-head pairing: the first match fixes the seed and rules, the second plays the same.
CREATE TABLE duels (
    id            bigserial PRIMARY KEY,
    tournament_id bigint NOT NULL REFERENCES tournaments,
    seed          bigint NOT NULL,
    rules         jsonb NOT NULL,
    state         text NOT NULL DEFAULT 'open' CHECK (state IN ('open', 'paired', 'settled', 'refunded')),
    created_at    timestamptz NOT NULL DEFAULT now(),
    settled_at    timestamptz
);
CREATE INDEX duels_open ON duels (tournament_id) WHERE state = 'open';

CREATE TABLE matches (
    id             bigserial PRIMARY KEY,
    player_id      bigint NOT NULL REFERENCES players,
    tournament_id  bigint NOT NULL REFERENCES tournaments,
    client_key     text NOT NULL,
    duel_id        bigint REFERENCES duels,
    seat           smallint,
    seed           bigint NOT NULL,
    rules          jsonb NOT NULL,
    entry_fee      bigint NOT NULL,
    -- joined, playing, submitted, verified, flagged, rejected, expired, abandoned
    state          text NOT NULL DEFAULT 'joined',
    joined_at      timestamptz NOT NULL DEFAULT now(),
    start_by       timestamptz NOT NULL,
    issued_at      timestamptz,
    deadline       timestamptz,
    running_scores integer[] NOT NULL DEFAULT '{}',
    submitted_at   timestamptz,
    claimed_score  integer,
    log_sha256     bytea,
    replayed_score integer,
    flags          jsonb NOT NULL DEFAULT '[]',
    evidence       jsonb,
    verified_at    timestamptz,
    decided_by     text,
    decided_at     timestamptz,
    -- What the match came to for its player: won, lost, tie, ranked, refunded, forfeit, practice.
    result         text,
    payout         bigint,
    UNIQUE (player_id, client_key)
);
CREATE INDEX matches_player ON matches (player_id, id DESC);
CREATE INDEX matches_tournament ON matches (tournament_id, state);
CREATE INDEX matches_due ON matches (deadline) WHERE state IN ('joined', 'playing');

-- The submitted input logs, gzip-compressed as they arrived. A log can be submitted once.
CREATE TABLE match_logs (
    match_id  bigint PRIMARY KEY REFERENCES matches,
    sha256    bytea NOT NULL UNIQUE,
    bytes     integer NOT NULL,
    log_gz    bytea NOT NULL
);

CREATE TABLE jobs (
    id            bigserial PRIMARY KEY,
    match_id      bigint NOT NULL UNIQUE REFERENCES matches,
    state         text NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'running', 'done')),
    lease_holder  text,
    lease_expires timestamptz,
    attempts      integer NOT NULL DEFAULT 0,
    last_error    text,
    created_at    timestamptz NOT NULL DEFAULT now(),
    finished_at   timestamptz
);
CREATE INDEX jobs_open ON jobs (id) WHERE state <> 'done';

-- The ledger: accounts, and transfers made of entries that sum to zero. Transfers and entries are never
-- changed or removed; a balance is the sum of its account's entries (kept in accounts.balance for
-- wallets, holds and pools by the trigger below, which the audit query checks).
CREATE TABLE accounts (
    id      bigserial PRIMARY KEY,
    kind    text NOT NULL CHECK (kind IN ('wallet', 'hold', 'pool', 'house', 'outside')),
    owner   bigint NOT NULL,
    balance bigint NOT NULL DEFAULT 0,
    UNIQUE (kind, owner),
    -- Wallets, match holds and prize pools never go below zero; the house and the outside world are not cached.
    CONSTRAINT balance_not_negative CHECK (kind IN ('house', 'outside') OR balance >= 0)
);
INSERT INTO accounts (kind, owner) VALUES ('house', 0), ('outside', 0);

CREATE TABLE transfers (
    id            text PRIMARY KEY,
    kind          text NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT now(),
    actor         text NOT NULL,
    match_id      bigint,
    tournament_id bigint,
    memo          jsonb
);

CREATE TABLE entries (
    transfer_id text NOT NULL REFERENCES transfers,
    account_id  bigint NOT NULL REFERENCES accounts,
    amount      bigint NOT NULL CHECK (amount <> 0),
    PRIMARY KEY (transfer_id, account_id)
);
CREATE INDEX entries_account ON entries (account_id);

CREATE TABLE audit_log (
    id            bigserial PRIMARY KEY,
    at            timestamptz NOT NULL DEFAULT now(),
    actor         text NOT NULL,
    action        text NOT NULL,
    player_id     bigint,
    tournament_id bigint,
    match_id      bigint,
    detail        jsonb
);
CREATE INDEX audit_match ON audit_log (match_id) WHERE match_id IS NOT NULL;

CREATE FUNCTION refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '% rows are never changed or removed', TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END $$;
CREATE TRIGGER transfers_immutable BEFORE UPDATE OR DELETE ON transfers FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER transfers_no_truncate BEFORE TRUNCATE ON transfers FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();
CREATE TRIGGER entries_immutable BEFORE UPDATE OR DELETE ON entries FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER entries_no_truncate BEFORE TRUNCATE ON entries FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();
CREATE TRIGGER audit_immutable BEFORE UPDATE OR DELETE ON audit_log FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER audit_no_truncate BEFORE TRUNCATE ON audit_log FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();

CREATE FUNCTION apply_entry() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE accounts SET balance = balance + NEW.amount WHERE id = NEW.account_id AND kind IN ('wallet', 'hold', 'pool');
    RETURN NEW;
END $$;
CREATE TRIGGER entries_apply AFTER INSERT ON entries FOR EACH ROW EXECUTE FUNCTION apply_entry();

-- Checked at commit, once every entry of the transaction is in.
CREATE FUNCTION check_transfer_balanced() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    total numeric;
    n integer;
BEGIN
    SELECT coalesce(sum(amount), 0), count(*) INTO total, n FROM entries WHERE transfer_id = NEW.id;
    IF n < 2 OR total <> 0 THEN
        RAISE EXCEPTION 'transfer % does not balance (% entries, sum %)', NEW.id, n, total USING ERRCODE = 'check_violation';
    END IF;
    RETURN NULL;
END $$;
CREATE CONSTRAINT TRIGGER transfers_balanced AFTER INSERT ON transfers DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION check_transfer_balanced();
