// The dipstick core in WebAssembly.

/** A tank as the command line's options describe it; every value as typed. */
export interface TankDescription {
  shape?: string;
  dims?: string[];
  ends?: string;
  left?: string;
  right?: string;
  bottom?: string;
  top?: string;
  width?: string;
  tilt?: string;
  dip_at?: string;
  length?: string;
  unit?: string;
  offset?: string;
  reference_height?: string;
  /** A maker's chart as csv text: stick,volume. */
  chart?: string;
  /** A tank file's text (TOML); what else is given wins over it. */
  tank?: string;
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

export interface Tank {
  description: Record<string, unknown>;
  /** The highest reading. */
  depth: number;
  capacity: number | null;
  fill(reading: number | string): Fill;
  fillByUllage(ullage: number | string): Fill;
  table(by?: { increment?: number | string; step?: number | string; volume_step?: string }): Table;
  /** The tank file of this tank. */
  toml(name?: string): string;
}

export class DipstickError extends Error {
  place: string;
  why: string;
}

export interface Core {
  tank(described: TankDescription): Tank;
  DipstickError: typeof DipstickError;
}

export function load(): Promise<Core>;
