// The dipstick core in WebAssembly.

/** A value as typed: a text, or a number (read as its shortest digits). */
export type Typed = string | number;

/** A tank as the command line's options describe it, each by its key
 * (the option's name with '_' for '-'). */
/** A spreadsheet's ledger as it is: its own headers for the columns read
 * ('date=Date,stick="Closing Stick (in)",delivered=Received,sold=Sales'),
 * the columns left unread ('Notes'), how its dates are written, and the
 * separator of its volumes' thousands. */
export interface Sheet {
  columns?: string;
  ignore?: string;
  date_format?: '%Y-%m-%d' | '%m/%d/%Y' | '%d/%m/%Y' | '%d.%m.%Y';
  thousands?: ',' | ' ' | "'";
}

export interface TankDescription {
  /** A common tank by name (`dipstick presets`): its shape and dimensions, for what the rest does not give. */
  preset?: string;
  /** What a fit to a ledger changed of the tank, as a fitted tank file says. */
  fitted?: string;
  shape?: string;
  dims?: Typed[];
  ends?: string;
  left?: string;
  right?: string;
  bottom?: string;
  top?: string;
  /** The length over both heads, in place of the shell's. */
  overall?: Typed;
  /** The dimensions are measured outside a wall this thick. */
  wall?: Typed;
  width?: Typed;
  tilt?: Typed;
  dip_at?: Typed;
  length?: Typed;
  unit?: string;
  offset?: Typed;
  reference_height?: Typed;
  /** A maker's chart as csv text: stick,volume. */
  chart?: string;
  /** A tank file's text (TOML); what else is given wins over it. */
  tank?: string;
  /** The tank's name, for its file. */
  name?: string;
}

/** The numbers of one reading: those that apply to the tank. */
export interface Fill {
  stick: number;
  percent: number;
  ullage?: number;
  volume?: number;
  litres?: number;
  us_gallons?: number;
}

export interface Table {
  kind: 'percent' | 'step' | 'volume';
  columns: string[];
  rows: number[][];
  csv: string;
}

/** A product in the tank, for its net volume at the base temperature. */
export interface Product {
  temperature: Typed;
  temperature_unit?: 'C' | 'F';
  density?: Typed;
  api?: Typed;
  alpha?: Typed;
  product?: 'crude' | 'refined' | 'lube';
  base?: '15C' | '60F';
  tables?: '2004' | '1980';
}

export interface Correction {
  ctl: number;
  base: string;
  basis: string;
}

export interface Delivery {
  unit: string;
  before: number;
  after: number;
  volume_before: number;
  volume_after: number;
  delivered: number;
  ctl?: number;
  delivered_net?: number;
  ticket?: number;
  difference?: number;
  difference_percent?: number;
}

export interface LedgerRow {
  date: string;
  stick: number;
  water: number;
  volume: number;
  water_volume: number;
  /** The rest are not on the opening day. */
  opening?: number;
  delivered?: number;
  sold?: number;
  book?: number;
  over_short?: number;
  cumulative?: number;
  flags?: string;
}

export interface Period {
  start: string;
  end: string;
  flow_through: number;
  allowance: number;
  cumulative: number;
  verdict: 'pass' | 'fail';
  repeated: boolean;
}

export interface Leak {
  unit: string;
  days: number;
  rate: number;
  standard_error: number;
  meter: number;
  meter_error: number;
  detectable: number;
  threshold: number;
  verdict: 'pass' | 'fail' | 'inconclusive';
}

export interface Ledger {
  unit: string;
  rule: string;
  rows: LedgerRow[];
  periods: Period[];
}

export interface Fit {
  unit: string;
  days: number;
  parameters: Record<string, { value: number; standard_error: number }>;
  spread_before: number;
  spread_after: number;
  /** Why fewer were fitted than the defaults, in words. */
  note?: string;
  /** The fitted tank's file. */
  tank_file: string;
}

export interface Tank {
  description: Record<string, unknown>;
  /** The highest reading. */
  depth: number;
  capacity: number | null;
  fill(reading: number | string): Fill;
  fillByUllage(ullage: number | string): Fill;
  /** The reading at which the tank holds this fraction of its capacity. */
  reading(fraction: number): number;
  table(by?: { increment?: Typed; step?: Typed; volume_step?: Typed }): Table;
  /** The tank file of this tank. */
  toml(name?: string): string;
  delivery(asked: { before: Typed; after: Typed; ticket?: Typed; volumes?: 'L' | 'gal' } & Partial<Product>): Delivery;
  ledger(csv: string, asked?: { volumes?: 'L' | 'gal'; rule?: string; water_limit?: Typed } & Sheet & Partial<Product>): Ledger;
  leak(csv: string, asked?: { volumes?: 'L' | 'gal'; detect?: Typed } & Sheet & Partial<Product>): Leak;
  fit(csv: string, asked?: { free?: string; volumes?: 'L' | 'gal' } & Sheet): Fit;
  /** Lets the core forget the tank now (else when it is collected). */
  close(): void;
}

export class DipstickError extends Error {
  place: string;
  why: string;
  /** A ledger's or csv text's line (from 1) and column, where the call gives them. */
  line?: number;
  column?: string;
  /** A dimension's index and label. */
  dim?: number;
  label?: string;
  /** The option the one refused cannot stand with. */
  with?: string;
  /** A tank file's key. */
  key?: string;
}

export interface Core {
  tank(described: TankDescription): Tank;
  /** The one call: a request ({ command, the tank, the command's options,
   * ledger or chart }) and its answer, the command line's json. */
  call(request: Record<string, unknown>): any;
  correction(product: Product): Correction;
  netVolume(volume: number, product: Product): number;
  DipstickError: typeof DipstickError;
}

export function load(): Promise<Core>;
